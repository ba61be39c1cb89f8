import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BackendApi } from "./bridge/api";
import { currentShell } from "./bridge/shell";
import { ShellCheck } from "./ShellCheck";
import "./style/index.css";

const shell = currentShell();
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <ShellCheck shell={shell} api={new BackendApi(shell)} />
    </StrictMode>,
  );
}

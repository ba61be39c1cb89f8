import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BackendApi } from "./bridge/api";
import { currentShell } from "./bridge/shell";
import { startPage } from "./frame/start";
import { ShellCheck } from "./ShellCheck";
import "./style/index.css";

const shell = currentShell();
const root = document.getElementById("root");
if (root && new URLSearchParams(location.search).has("check")) {
  // The shell's facilities one click away, for checking a build by hand.
  createRoot(root).render(
    <StrictMode>
      <ShellCheck shell={shell} api={new BackendApi(shell)} />
    </StrictMode>,
  );
} else if (root) {
  void startPage(shell, root);
}

// Answers of a fake back end that every page test starts from.
import type { FakeShell } from "../bridge/shell";
import type { Project } from "../model/types";

export const APP_INFO = {
  device: "Out",
  sampleRate: 48000,
  audioError: null,
  loops: [],
  phrases: [],
  projectsDir: "/p",
};

export const SIGNED_IN = { signedIn: true, email: "a@b", offline: false, packsError: null };

/** A studio that starts, is signed in, opens `project` and writes without complaint. */
export function answerBasics(shell: FakeShell, project: Project): void {
  shell.script.set("app_info", () => APP_INFO);
  shell.script.set("modules", () => []);
  shell.script.set("account_status", () => SIGNED_IN);
  shell.script.set("open_project", () => ({ json: JSON.stringify(project), error: null }));
  shell.script.set("update_project", () => null);
  shell.script.set("save_project", () => null);
  shell.script.set("get_params", () => ({}));
  shell.script.set("transport", () => null);
}

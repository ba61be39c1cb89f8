// Start-up of the language: the system's language first, then the store's
// `lang` and the native menu follow the language now active, its table loaded
// (a stored choice's table loads while the system is asked).
import type { BackendApi } from "../bridge/api";
import { activeLanguage, languageChoice, loadLanguage, setSystemLanguage } from "./language";

export async function settleLanguage(
  api: Pick<BackendApi, "systemLanguage" | "setLanguage">,
  webviewLanguage: string = globalThis.navigator?.language ?? "en",
): Promise<string> {
  const choice = languageChoice();
  if (choice !== "auto") void loadLanguage(choice);
  let system: string;
  try {
    system = await api.systemLanguage();
  } catch {
    system = webviewLanguage;
  }
  setSystemLanguage(String(system).slice(0, 2).toLowerCase());
  await loadLanguage(activeLanguage());
  const lang = activeLanguage();
  api.setLanguage(lang).catch(() => undefined);
  return lang;
}

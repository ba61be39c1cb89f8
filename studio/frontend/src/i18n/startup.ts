// Start-up of the language: the system's language first, then the store's
// `lang` and the native menu follow the language now active.
import type { BackendApi } from "../bridge/api";
import { activeLanguage, setSystemLanguage } from "./language";

export async function settleLanguage(
  api: Pick<BackendApi, "systemLanguage" | "setLanguage">,
  webviewLanguage: string = globalThis.navigator?.language ?? "en",
): Promise<string> {
  let system: string;
  try {
    system = await api.systemLanguage();
  } catch {
    system = webviewLanguage;
  }
  setSystemLanguage(String(system).slice(0, 2).toLowerCase());
  const lang = activeLanguage();
  api.setLanguage(lang).catch(() => undefined);
  return lang;
}

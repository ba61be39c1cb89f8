// Page start: the studio's info, modules and account are asked at once, the
// language is settled meanwhile, then the root is drawn.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BackendApi } from "../bridge/api";
import type { Shell } from "../bridge/shell";
import { settleLanguage } from "../i18n/startup";
import { createStudioStore } from "../store/studio";
import { AppRoot } from "./AppRoot";
import { loadEditorScreen } from "./lazyEditor";
import { markPlatform, platformOf } from "./platform";

export async function startPage(shell: Shell, element: HTMLElement): Promise<void> {
  const platform = platformOf(navigator.userAgent);
  markPlatform(platform);
  const api = new BackendApi(shell);
  const store = createStudioStore(api);
  store.getState().bootEarly();
  const lang = await settleLanguage(api);
  store.setState({ lang });
  createRoot(element).render(
    <StrictMode>
      <AppRoot studio={{ store, api, shell, platform }} />
    </StrictMode>,
  );
  // The editor's script once the first screen, which waits for the account, is drawn.
  const stop = store.subscribe((state) => {
    if (state.account === null) return;
    stop();
    requestAnimationFrame(() => setTimeout(() => void loadEditorScreen(), 0));
  });
}

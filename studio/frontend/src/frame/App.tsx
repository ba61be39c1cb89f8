// The frame: which screen fills the window, the transport bar while editing,
// and the overlays above it: the update card, the settings sheet and the
// about box.
import { Suspense, useEffect } from "react";
import { useServices, useStudio } from "./context";
import { EditorScreen } from "./lazyEditor";
import { LibraryScreen } from "../library/LibraryScreen";
import { TransportBar } from "../transport/TransportBar";
import { SignInScreen } from "../account/SignInScreen";
import { SettingsSheet } from "../settings/SettingsSheet";
import { AboutBox } from "../update/AboutBox";
import { UpdateCard } from "../update/UpdateCard";

export function App() {
  const { store } = useServices();
  const hasInfo = useStudio((s) => s.info !== null);
  const signedOut = useStudio((s) => s.account !== null && !s.account.signedIn);
  const hasProject = useStudio((s) => s.project !== null);
  const settingsOpen = useStudio((s) => s.settingsOpen);
  const aboutOpen = useStudio((s) => s.aboutOpen);

  useEffect(() => {
    void store.getState().boot();
  }, [store]);

  if (!hasInfo) return null;
  const editing = hasProject && !signedOut;
  const main = signedOut ? (
    <SignInScreen />
  ) : hasProject ? (
    <Suspense fallback={null}>
      <EditorScreen />
    </Suspense>
  ) : (
    <LibraryScreen />
  );
  return (
    <div
      className="app"
      style={{ gridTemplateRows: editing ? "minmax(0, 1fr) auto" : "minmax(0, 1fr)" }}
    >
      {main}
      {editing && <TransportBar />}
      <UpdateCard raised={editing} />
      {settingsOpen && <SettingsSheet />}
      {aboutOpen && <AboutBox />}
    </div>
  );
}

// The Sound tab: the block palette, the graph canvas with its tool bar and the
// engine's error, the inspector pane on the right, and the synth overlays.
import { ReactFlowProvider } from "@xyflow/react";
import { useState } from "react";
import { writeText } from "../../bridge/storage";
import { useStudio } from "../../frame/context";
import { nodesOf } from "../../model/types";
import { PREF, preferences } from "../../store/preferences";
import "./canvas.css";
import { EngineErrorBanner } from "./EngineErrorBanner";
import { GraphCanvas } from "./GraphCanvas";
import { Palette } from "./palette/Palette";
import { InspectorPane, SynthBuilderOverlay, SynthEditorOverlay } from "./panes";
import { Toolbar } from "./Toolbar";

export function SoundTab() {
  const project = useStudio((s) => s.project);
  const engineError = useStudio((s) => s.engineError);
  const synthEditor = useStudio((s) => s.synthEditor);
  const synthBuilder = useStudio((s) => s.synthBuilder);
  const [snap, setSnap] = useState(preferences.snap);
  const [pane, setPane] = useState(preferences.soundPane);
  if (project === null) return null;
  const editing = synthEditor !== null && nodesOf(project).some((node) => node?.id === synthEditor);

  const toggle = (key: string, value: boolean, set: (on: boolean) => void) => {
    set(!value);
    writeText(key, value ? "0" : "1");
  };

  return (
    <div className={pane ? "cols sound-tab" : "cols sound-tab pane-hidden"}>
      <Palette />
      <ReactFlowProvider>
        <section className="sound-canvas">
          <Toolbar
            snap={snap}
            onSnap={() => toggle(PREF.snap, snap, setSnap)}
            pane={pane}
            onPane={() => toggle(PREF.soundPane, pane, setPane)}
          />
          <EngineErrorBanner error={engineError} />
          <GraphCanvas snap={snap} project={project} />
        </section>
      </ReactFlowProvider>
      <aside className="side right sound-pane" aria-hidden={!pane}>
        <InspectorPane />
      </aside>
      {editing && <SynthEditorOverlay node={synthEditor} />}
      {synthBuilder !== null && <SynthBuilderOverlay node={synthBuilder.node} />}
    </div>
  );
}

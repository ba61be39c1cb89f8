// The Sound tab: the block palette, the graph canvas with its tool bar and the
// engine's error, the inspector pane on the right, and the synth overlays.
import { ReactFlowProvider } from "@xyflow/react";
import { useRef, useState } from "react";
import { writeText } from "../../bridge/storage";
import { useStudio } from "../../frame/context";
import { nodesOf, type Project } from "../../model/types";
import { PREF, preferences } from "../../store/preferences";
import "./canvas.css";
import { EngineErrorBanner } from "./EngineErrorBanner";
import { GraphCanvas } from "./GraphCanvas";
import { Palette } from "./palette/Palette";
import { InspectorPane, SynthBuilderOverlay, SynthEditorOverlay } from "./panes";
import { Toolbar } from "./Toolbar";
import { sameCanvas } from "./useCanvasItems";

/**
 * The canvas follows the project, and only the parts it draws: a version that
 * draws the same canvas (a setting turned in the inspector) keeps the one drawn.
 */
function Canvas({ snap }: { snap: boolean }) {
  const drawn = useRef<Project | null>(null);
  const project = useStudio((s) => {
    const last = drawn.current;
    return last !== null && s.project !== null && sameCanvas(last, s.project) ? last : s.project;
  });
  drawn.current = project;
  return project === null ? null : <GraphCanvas snap={snap} project={project} />;
}

export function SoundTab() {
  const open = useStudio((s) => s.project !== null);
  const engineError = useStudio((s) => s.engineError);
  const synthEditor = useStudio((s) => s.synthEditor);
  const synthBuilder = useStudio((s) => s.synthBuilder);
  const editing = useStudio(
    (s) =>
      s.synthEditor !== null &&
      s.project !== null &&
      nodesOf(s.project).some((node) => node?.id === s.synthEditor),
  );
  const [snap, setSnap] = useState(preferences.snap);
  const [pane, setPane] = useState(preferences.soundPane);
  if (!open) return null;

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
          <Canvas snap={snap} />
        </section>
      </ReactFlowProvider>
      <aside className="side right sound-pane" aria-hidden={!pane}>
        <InspectorPane />
      </aside>
      {editing && synthEditor !== null && <SynthEditorOverlay node={synthEditor} />}
      {synthBuilder !== null && <SynthBuilderOverlay node={synthBuilder.node} />}
    </div>
  );
}

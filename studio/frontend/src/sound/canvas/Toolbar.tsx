// The bar over the canvas: snapping, "Tidy up" (also Cmd+Y or Ctrl+Y), a hint,
// and the toggle of the right-hand pane.
import { useReactFlow } from "@xyflow/react";
import { useCallback, useEffect } from "react";
import { useServices } from "../../frame/context";
import { shortcutLabel } from "../../frame/platform";
import { translate } from "../../i18n/language";
import { tidyUp } from "../graph";
import { FIT_VIEW } from "./view";

const FIT_DELAY_MS = 60;

/** Focus in a text field, text area or selection list keeps its own keys. */
function typing(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    (target instanceof HTMLElement && target.isContentEditable)
  );
}

export function Toolbar({
  snap,
  onSnap,
  pane,
  onPane,
}: {
  snap: boolean;
  onSnap(): void;
  pane: boolean;
  onPane(): void;
}) {
  const { store, platform } = useServices();
  const { fitView } = useReactFlow();

  const tidy = useCallback(() => {
    store.getState().edit(tidyUp, { live: true });
    setTimeout(() => void fitView({ ...FIT_VIEW, duration: 300 }), FIT_DELAY_MS);
  }, [fitView, store]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== "y") return;
      if (typing(event.target)) return;
      event.preventDefault();
      tidy();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [tidy]);

  return (
    <div className="sound-toolbar">
      <button
        className={snap ? "ghost snap on" : "ghost snap"}
        aria-pressed={snap}
        title={translate("Modules snap to the grid when you move them")}
        onClick={onSnap}
      >
        {translate("Snap to grid")}
      </button>
      <button className="ghost tidy" title={translate("Tidy up the chain")} onClick={tidy}>
        {translate("Tidy up")} <kbd>{shortcutLabel("⌘Y", platform)}</kbd>
      </button>
      <span className="hint">
        {translate(
          "Drag a block onto a cable to put it there. Drag a cable's end away to unplug it.",
        )}
      </span>
      <span style={{ flex: 1 }} />
      <button
        className="ghost icon pane-toggle"
        title={translate(pane ? "Hide the side panel" : "Show the side panel")}
        aria-label={translate(pane ? "Hide the side panel" : "Show the side panel")}
        aria-pressed={pane}
        onClick={onPane}
      >
        <svg
          width="16"
          height="16"
          viewBox="0 0 24 24"
          fill="none"
          stroke="currentColor"
          strokeWidth="2"
        >
          <rect x="3" y="4" width="18" height="16" rx="2" />
          <path d="M15 4v16" />
        </svg>
      </button>
    </div>
  );
}

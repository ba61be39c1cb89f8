// The signal chain drawn around the sign-in panel: blocks beside it, cables
// into its left port and out of its right one, and dots running along them.
// It stops moving while the window is hidden or has lost the focus, and
// while a dialog covers it.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { useStudio } from "../frame/context";
import { BlockIcon, blockLabel, choiceLabel } from "../sound/catalogue";
import { colourOf, gateLayout, PANEL_WIDTH, type GateCable } from "./gate";

const SVG_ORIGIN = -1200;
const SVG_WIDTH = 2820;
const SVG_HEIGHT = 2400;
const DOT_RUN_S = 1.8;

export const reducedMotion = () =>
  typeof window.matchMedia === "function" &&
  window.matchMedia("(prefers-reduced-motion: reduce)").matches;

/** The free width beside the panel in the enclosing canvas, null until measured. */
function useFreeWidth(probe: React.RefObject<HTMLElement | null>) {
  const [free, setFree] = useState<number | null>(null);
  useEffect(() => {
    const canvas = probe.current?.closest(".gate-canvas") ?? probe.current?.parentElement;
    if (!canvas) return;
    const measure = () =>
      setFree(Math.max(0, (canvas.getBoundingClientRect().width - PANEL_WIDTH) / 2));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(canvas);
    return () => observer.disconnect();
  }, [probe]);
  return free;
}

/** True while the document is hidden or the window is not focused. */
function usePaused() {
  const [paused, setPaused] = useState(() => document.hidden || !document.hasFocus());
  useEffect(() => {
    const update = (focused: boolean) => setPaused(document.hidden || !focused);
    const onBlur = () => update(false);
    const onFocus = () => update(true);
    const onVisibility = () => update(document.hasFocus());
    window.addEventListener("blur", onBlur);
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("blur", onBlur);
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  return paused;
}

function Dots({ cable, id, row }: { cable: GateCable; id: string; row: number }) {
  return (
    <>
      {[0, 1].map((n) => {
        const begin = `${(1.4 + 0.32 * row + 0.9 * n).toFixed(2)}s`;
        return (
          <g key={n} className="gate-dot" opacity={0}>
            <set attributeName="opacity" to="1" begin={begin} />
            <circle r={10} fill={cable.colour} opacity={0.16} />
            <circle r={5} fill={cable.colour} opacity={0.45} />
            <circle r={2.4} fill="#fff" />
            <animateMotion dur={`${DOT_RUN_S}s`} begin={begin} repeatCount="indefinite">
              <mpath href={`#${id}`} />
            </animateMotion>
          </g>
        );
      })}
    </>
  );
}

export function GateScene() {
  const root = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const free = useFreeWidth(root);
  // Under the settings sheet or the about box the scene cannot be seen: it rests too.
  const covered = useStudio((s) => s.settingsOpen || s.aboutOpen);
  const paused = usePaused() || covered;
  const [still] = useState(reducedMotion);

  useEffect(() => {
    const element = svg.current;
    if (!element?.pauseAnimations) return;
    if (paused) element.pauseAnimations();
    else element.unpauseAnimations();
  }, [paused, free]);

  const layout = free === null ? null : gateLayout(free);
  return (
    <div ref={root} className={paused ? "gate-scene paused" : "gate-scene"} aria-hidden="true">
      {layout && (
        <>
          <svg
            ref={svg}
            className="gate-cables"
            style={{ left: SVG_ORIGIN, top: SVG_ORIGIN }}
            width={SVG_WIDTH}
            height={SVG_HEIGHT}
            viewBox={`${SVG_ORIGIN} ${SVG_ORIGIN} ${SVG_WIDTH} ${SVG_HEIGHT}`}
          >
            {layout.cables.map((cable, row) => (
              <path
                key={row}
                id={`gate-cable-${row}`}
                className={cable.mod ? "gate-cable mod" : "gate-cable"}
                d={cable.path}
                pathLength={1}
                stroke={cable.colour}
                style={{ "--d": `${cable.delay}s` } as CSSProperties}
              />
            ))}
            {!still &&
              layout.cables
                .filter((cable) => !cable.mod)
                .map((cable, row) => (
                  <Dots key={row} cable={cable} id={`gate-cable-${row}`} row={row} />
                ))}
          </svg>
          {layout.blocks.map((block, row) => {
            const io = block.type === "input" || block.type === "output";
            const style = {
              left: block.x,
              top: block.y,
              width: block.width,
              "--cap": colourOf(block.type),
              "--d": `${(0.1 + 0.09 * row).toFixed(2)}s`,
            } as CSSProperties;
            return (
              <div
                key={block.id}
                className={io ? "ov-node gate-block io" : "ov-node gate-block"}
                style={style}
              >
                <BlockIcon type={block.type} size={30} />
                <div className="gate-text">
                  <div className="n-label">{blockLabel(block.type)}</div>
                  {block.sub && (
                    <div className="n-sub">
                      {choiceLabel(block.type, block.sub.setting, block.sub.choice)}
                    </div>
                  )}
                </div>
                {block.meter && (
                  <span className="gate-meter">
                    <i />
                    <i />
                  </span>
                )}
              </div>
            );
          })}
        </>
      )}
    </div>
  );
}

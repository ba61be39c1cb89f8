// The about box: the stage, the name and version, one sentence, the two
// sites and the footer. It closes on the backdrop, on Escape and on "Close".
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { reducedMotion } from "../account/GateScene";
import { MAKER_NAME, MAKER_SITE, PRODUCT_SITE, type Site } from "../config/sites";
import { useServices } from "../frame/context";
import { useModal } from "../frame/useModal";
import { translate } from "../i18n/language";
import {
  CHAIN,
  drawBackdrop,
  drawStage,
  initialStage,
  labelDelayMs,
  reveal,
  steer,
} from "./aboutStage";
import { footerYears } from "./progress";
import "./update.css";

/** The glows and column lines, drawn once for a canvas of `w` by `h` pixels. */
function stillPart(w: number, h: number, ratio: number, width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  const g = canvas.getContext("2d");
  if (!g) return null;
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  drawBackdrop(g, width, height);
  return canvas;
}

function AboutStage() {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const element = canvas.current;
    const g = element?.getContext("2d");
    if (!element || !g) return;
    const still = reducedMotion();
    const state = initialStage();
    const opened = performance.now();
    let frame = 0;
    let closed = false;
    let backdrop: HTMLCanvasElement | null = null;

    const draw = () => {
      frame = 0;
      if (closed) return;
      const box = element.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const w = Math.round(box.width * ratio);
      const h = Math.round(box.height * ratio);
      if (element.width !== w || element.height !== h || !backdrop) {
        element.width = w;
        element.height = h;
        backdrop = stillPart(w, h, ratio, box.width, box.height);
      }
      const ms = performance.now() - opened;
      const t = still ? 0 : ms / 1000;
      steer(state, t, still);
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      drawStage(g, box.width, box.height, t, still ? 1 : reveal(ms), state, backdrop);
      if (!still) frame = requestAnimationFrame(draw);
    };
    // With reduced motion a frame is drawn only when the pointer asks for one.
    const redraw = () => {
      if (still && frame === 0) frame = requestAnimationFrame(draw);
    };
    const onMove = (event: PointerEvent) => {
      const box = element.getBoundingClientRect();
      state.pointer = {
        x: Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)),
        y: Math.min(1, Math.max(0, (event.clientY - box.top) / box.height)),
      };
      redraw();
    };
    const onLeave = () => {
      state.pointer = null;
      redraw();
    };
    element.addEventListener("pointermove", onMove);
    element.addEventListener("pointerleave", onLeave);
    frame = requestAnimationFrame(draw);
    return () => {
      closed = true;
      cancelAnimationFrame(frame);
      element.removeEventListener("pointermove", onMove);
      element.removeEventListener("pointerleave", onLeave);
    };
  }, []);

  return (
    <div className="about-stage">
      <canvas ref={canvas} />
      <div className="about-labels" aria-hidden="true">
        {CHAIN.map((block, i) => (
          <span
            key={block.name}
            style={
              {
                "--c": block.colour,
                animationDelay: `${labelDelayMs(i).toFixed(0)}ms`,
              } as CSSProperties
            }
          >
            <i />
            {translate(block.name)}
          </span>
        ))}
      </div>
    </div>
  );
}

export function AboutBox() {
  const { api, shell, store } = useServices();
  const [version, setVersion] = useState("");
  const box = useRef<HTMLDivElement>(null);
  useModal(box, () => store.getState().showAbout(false));

  useEffect(() => {
    let live = true;
    shell.version().then(
      (v) => live && setVersion(v),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [shell]);

  const link = (site: Site) => (
    <button className="link" onClick={() => void api.openLink(site.address).catch(() => undefined)}>
      {site.host}
    </button>
  );
  return (
    <div
      className="modal-back about-back"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) store.getState().showAbout(false);
      }}
    >
      <div
        className="about about-box"
        role="dialog"
        aria-modal="true"
        aria-label={translate("About Orvane Studio")}
        tabIndex={-1}
        ref={box}
      >
        <AboutStage />
        <div className="about-body">
          <img src="/logo.svg" alt="" width={60} height={60} />
          <h2>Orvane Studio</h2>
          <span className="pill">
            {version ? translate("Version {v}", { v: version }) : "\u00a0"}
          </span>
          <p>
            {translate("Make your own audio plugins for Mac and Windows, without writing code.")}
          </p>
          <p className="about-links">
            {link(PRODUCT_SITE)}
            {link(MAKER_SITE)}
          </p>
        </div>
        <footer className="about-foot">
          <span>
            © {footerYears(new Date().getFullYear())} {MAKER_NAME}
          </span>
          <button autoFocus onClick={() => store.getState().showAbout(false)}>
            {translate("Close")}
          </button>
        </footer>
      </div>
    </div>
  );
}

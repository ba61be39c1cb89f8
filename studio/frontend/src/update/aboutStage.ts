// The about box's picture: a wave passing through five blocks (synth,
// saturation, filter, delay, reverb), drawn on a canvas. The pointer steers
// the drive (height) and the cutoff (across); without it they drift.

export const CHAIN = [
  { name: "Synth", colour: "#f87171" },
  { name: "Saturation", colour: "#ff8a3d" },
  { name: "Filter", colour: "#4fb3ff" },
  { name: "Delay", colour: "#36d6c3" },
  { name: "Reverb", colour: "#c59bff" },
] as const;

export const REVEAL_DELAY_MS = 160;
export const REVEAL_MS = 1100;
const BLOCKS = CHAIN.length;
const STEP_PX = 1.5;
const EASE = 0.08;

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));
const cube = (v: number) => v * v * v;

/** The reveal's progress (0..1) at `ms` after opening. */
export const reveal = (ms: number) => 1 - cube(1 - clamp01((ms - REVEAL_DELAY_MS) / REVEAL_MS));

/** When label `i` starts to appear: the moment the reveal reaches the middle of its column. */
export const labelDelayMs = (i: number) =>
  REVEAL_DELAY_MS + REVEAL_MS * (1 - Math.cbrt(1 - (i + 0.5) / BLOCKS));

/** The oscillator: a band-limited saw whose harmonics roll off above `k`. */
export function wave(x: number, k: number): number {
  let sum = 0;
  for (let r = 1; r <= 8; r += 1) sum += Math.sin(r * x) / r / (1 + (r / k) ** 4);
  return 0.62 * sum;
}

const rise = (u: number) => {
  const r = clamp01((u + 0.22) / 0.44);
  return r * r * (3 - 2 * r);
};

export function smoothstep(a: number, b: number, v: number): number {
  const r = clamp01((v - a) / (b - a));
  return r * r * (3 - 2 * r);
}

/** The drawn value at position `p` (0..5 blocks) and phase `x` for drive `drive` and cutoff `cutoff`. */
export function chainValue(p: number, x: number, drive: number, cutoff: number): number {
  const raw = wave(x, 9);
  const driven = Math.tanh(drive * raw) / Math.tanh(drive);
  const filtered = Math.tanh(0.55 * drive * wave(x, cutoff)) / Math.tanh(0.55 * drive);
  let echoes = 0.28;
  for (let e = 0; e < 4; e += 1)
    echoes += 0.72 * 0.58 ** e * Math.exp(-(((p - 3 - 0.12 - 0.24 * e) / 0.07) ** 2));
  const tail = Math.exp(-1.9 * Math.max(0, p - 4));
  const signals = [raw, driven, filtered, filtered * Math.min(1, echoes), filtered * 0.55 * tail];
  let value = 0;
  for (let t = 0; t < BLOCKS; t += 1) value += signals[t]! * (rise(p - t) - rise(p - t - 1));
  return value;
}

export interface StageState {
  drive: number;
  cutoff: number;
  /** The pointer over the stage, 0..1 across and down, or null. */
  pointer: { x: number; y: number } | null;
}

export const initialStage = (): StageState => ({ drive: 2.4, cutoff: 2.2, pointer: null });

/** Moves the drawn drive and cutoff towards their targets (all the way when `still`). */
export function steer(state: StageState, t: number, still: boolean): void {
  const target = state.pointer
    ? { drive: 1.2 + (1 - state.pointer.y) * 6.5, cutoff: 1.1 + state.pointer.x * 4.5 }
    : { drive: 2.4 + 0.9 * Math.sin(0.7 * t), cutoff: 2.1 + 0.9 * Math.sin(0.45 * t + 1) };
  const k = still ? 1 : EASE;
  state.drive += (target.drive - state.drive) * k;
  state.cutoff += (target.cutoff - state.cutoff) * k;
}

function trace(
  g: CanvasRenderingContext2D,
  width: number,
  height: number,
  t: number,
  state: StageState,
  from: number,
  to: number,
  echo: number,
) {
  g.beginPath();
  let first = true;
  for (let x = from; x <= to; x += STEP_PX) {
    const p = (BLOCKS * x) / width;
    const s = echo > 0 ? smoothstep(3.7, 5, p) : 0;
    const phase = 2 * Math.PI * ((10 * x) / width - 0.32 * t) + echo * s * 1.3;
    const value = chainValue(p, phase, state.drive, state.cutoff) * (1 - 0.35 * echo * s);
    const y = 0.43 * height - 0.27 * height * value;
    if (first) g.moveTo(x, y);
    else g.lineTo(x, y);
    first = false;
  }
}

/** The still part of the picture: each block's glow and the lines between the columns. */
export function drawBackdrop(g: CanvasRenderingContext2D, width: number, height: number): void {
  const column = width / BLOCKS;
  CHAIN.forEach((block, i) => {
    const cx = (i + 0.5) * column;
    const cy = 0.45 * height;
    const radius = 0.95 * column;
    const glow = g.createRadialGradient(cx, cy, 0, cx, cy, radius);
    glow.addColorStop(0, `${block.colour}1f`);
    glow.addColorStop(1, `${block.colour}00`);
    g.fillStyle = glow;
    g.fillRect(cx - radius, cy - radius, 2 * radius, 2 * radius);
  });
  g.fillStyle = "rgba(255,255,255,0.05)";
  for (let i = 1; i < BLOCKS; i += 1) g.fillRect(Math.round(i * column), 14, 1, height - 52);
}

/**
 * Draws one frame in box units; `t` seconds since opening, `m` the reveal
 * (0..1), over `backdrop` (the still part, drawn once at the canvas's size).
 */
export function drawStage(
  g: CanvasRenderingContext2D,
  width: number,
  height: number,
  t: number,
  m: number,
  state: StageState,
  backdrop: CanvasImageSource | null = null,
): void {
  g.clearRect(0, 0, width, height);
  g.globalCompositeOperation = "source-over";
  g.globalAlpha = 1;
  if (backdrop) g.drawImage(backdrop, 0, 0, width, height);
  else drawBackdrop(g, width, height);

  const gradient = g.createLinearGradient(0, 0, width, 0);
  CHAIN.forEach((block, i) => {
    gradient.addColorStop((i + 0.2) / BLOCKS, block.colour);
    gradient.addColorStop((i + 0.8) / BLOCKS, block.colour);
  });
  const end = m * width;
  g.lineCap = "round";
  g.lineJoin = "round";
  g.strokeStyle = gradient;
  trace(g, width, height, t, state, 0, end, 0);
  g.globalCompositeOperation = "lighter";
  g.lineWidth = 12;
  g.globalAlpha = 0.06;
  g.stroke();
  g.lineWidth = 5;
  g.globalAlpha = 0.14;
  g.stroke();
  g.globalCompositeOperation = "source-over";
  g.lineWidth = 2;
  g.globalAlpha = 1;
  g.stroke();

  const echoStart = (3.6 * width) / BLOCKS;
  if (end > echoStart) {
    g.lineWidth = 1.3;
    g.globalAlpha = 0.45;
    for (const echo of [1, 2]) {
      trace(g, width, height, t, state, echoStart, end, echo);
      g.stroke();
    }
    g.globalAlpha = 1;
  }

  if (m < 1) {
    const p = (BLOCKS * end) / width;
    const y =
      0.43 * height -
      0.27 *
        height *
        chainValue(p, 2 * Math.PI * ((10 * end) / width - 0.32 * t), state.drive, state.cutoff);
    const lead = g.createRadialGradient(end, y, 0, end, y, 26);
    lead.addColorStop(0, "rgba(255,255,255,0.9)");
    lead.addColorStop(1, "rgba(255,255,255,0)");
    g.fillStyle = lead;
    g.fillRect(end - 26, y - 26, 52, 52);
  }
}

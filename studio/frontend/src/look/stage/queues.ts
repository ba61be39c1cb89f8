// The stage's call queues: one "gui_frame" at a time (frames that come
// meanwhile are skipped), each asking for what changed since the frame the
// canvas shows, and what waits for the next frame shown with it; one
// "gui_move_layer" at a time with the newest waiting position sent when it
// returns; "gui_mouse" calls in order.
import { readFramePatch } from "./framePatch";

export interface FrameTarget {
  /** The canvas's pixel size now. */
  size(): [number, number];
  /** Draws w × h RGBA pixels at (x, y) of the canvas. */
  draw(pixels: Uint8ClampedArray<ArrayBuffer>, x: number, y: number, w: number, h: number): void;
}

export class FrameLoop {
  private busy = false;
  private drawn: [number, number] | null = null;
  // The serial of the frame the canvas shows; 0 for none.
  private shown = 0;
  private failing = false;
  // What waits for a frame asked after it came, and what the frame in flight carries.
  private waiting: (() => void)[] = [];

  constructor(
    private readonly frame: (
      w: number,
      h: number,
      force: boolean,
      since: number,
    ) => Promise<ArrayBuffer>,
    private readonly target: FrameTarget,
  ) {}

  /** One tick of the animation loop. */
  tick(): void {
    if (this.busy) return;
    const [w, h] = this.target.size();
    const force = this.drawn === null || this.drawn[0] !== w || this.drawn[1] !== h;
    this.busy = true;
    const carried = this.waiting;
    this.waiting = [];
    this.frame(w, h, force, this.shown).then(
      (bytes) => {
        this.busy = false;
        this.failing = false;
        this.show(bytes, w, h, force);
        this.answered(carried);
      },
      (error: unknown) => {
        this.busy = false;
        // Once per run of failures: the loop asks again on every animation frame.
        if (!this.failing) console.error("gui_frame", error);
        this.failing = true;
        this.answered(carried);
      },
    );
  }

  /**
   * Runs `then` once a frame asked for after this call is answered (drawn,
   * unchanged or failed), asking for it at once when none is in flight: what
   * a back-end call changed beside the pixels is shown in the same paint.
   */
  afterFrame(then: () => void): void {
    this.waiting.push(then);
    this.tick();
  }

  private show(bytes: ArrayBuffer, w: number, h: number, force: boolean): void {
    // Nothing changed, or an answer that cannot be drawn: the canvas keeps its picture,
    // and the serial of that picture, so the next answer brings what it misses.
    if (!(bytes instanceof ArrayBuffer) || bytes.byteLength === 0) return;
    const [nw, nh] = this.target.size();
    if (nw !== w || nh !== h) return;
    const patch = readFramePatch(bytes, w, h);
    if (!patch) return;
    // A new canvas (cleared by its new size) takes only a whole frame.
    const [first] = patch.areas;
    const whole = patch.areas.length === 1 && first?.w === w && first.h === h;
    if (force && !whole) return;
    for (const a of patch.areas) this.target.draw(a.pixels, a.x, a.y, a.w, a.h);
    this.shown = patch.serial;
    this.drawn = [w, h];
  }

  private answered(carried: (() => void)[]): void {
    for (const then of carried) then();
    // What came while this frame was in flight asks for the next one now.
    if (this.waiting.length > 0) this.tick();
  }

  /** The next frame is forced (a new layout was loaded). */
  invalidate(): void {
    this.drawn = null;
  }
}

export interface Move {
  path: string;
  x: number;
  y: number;
}

export class MoveQueue {
  private busy = false;
  private waiting: Move | null = null;

  constructor(
    private readonly send: (move: Move) => Promise<unknown>,
    private readonly answered: (answer: unknown) => void,
  ) {}

  /** Whether a move is on its way to the back end. */
  get pending(): boolean {
    return this.busy;
  }

  push(move: Move): void {
    if (this.busy) {
      this.waiting = move;
      return;
    }
    this.busy = true;
    this.send(move).then(
      (answer) => this.done(answer),
      () => this.done(undefined),
    );
  }

  private done(answer: unknown): void {
    this.busy = false;
    if (answer !== undefined) this.answered(answer);
    const next = this.waiting;
    this.waiting = null;
    if (next) this.push(next);
  }
}

export interface MouseCall {
  kind: number;
  x: number;
  y: number;
  mods: number;
  clicks: number;
  delta: number;
}

/**
 * "gui_mouse" calls one after the other, so that the interface gets them in
 * the order they happened; a move that waits is replaced by a newer move.
 */
export class MouseQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private waitingMove: { call: MouseCall } | null = null;

  constructor(private readonly send: (call: MouseCall) => Promise<unknown>) {}

  push(call: MouseCall): Promise<unknown> {
    const isMove = call.kind === 1 || call.kind === 3;
    if (isMove && this.waitingMove) {
      this.waitingMove.call = call;
      return this.tail;
    }
    const slot = { call };
    if (isMove) this.waitingMove = slot;
    const run = this.tail.then(() => {
      if (this.waitingMove === slot) this.waitingMove = null;
      return this.send(slot.call).catch(() => null);
    });
    this.tail = run;
    return run;
  }
}

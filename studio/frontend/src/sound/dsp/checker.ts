// The check of the code while the user types: one "dsp_check" in flight at a
// time; a text typed meanwhile is sent when the answer comes, and only the
// answer to the latest text counts. The whole text goes with each check, so a
// check is sent once the key's change has been drawn, not while it is handled
// (keys typed before then are checked together, as their latest text).
import type { BackendApi } from "../../bridge/api";

export type Later = (run: () => void) => void;

/** After the next frame is drawn, or soon where nothing is drawn. */
export const afterPaint: Later = (run) => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(run, 0));
  else setTimeout(run, 0);
};

export interface CheckAnswer {
  text: string;
  answer: string | null;
}

export class DspChecker {
  private latest: string | null = null;
  private busy = false;
  private stopped = false;

  constructor(
    private readonly api: Pick<BackendApi, "dspCheck">,
    private readonly onAnswer: (answer: CheckAnswer) => void,
    private readonly later: Later = afterPaint,
  ) {}

  /** A text typed: checked once the change is drawn. */
  check(text: string): void {
    this.latest = text;
    if (this.busy) return;
    // Held from now until the text goes: the sending waits for the frame.
    this.busy = true;
    this.later(() => this.send());
  }

  /** A text shown (a block opened, an undo): checked at once. */
  checkNow(text: string): void {
    this.latest = text;
    if (!this.busy) this.send();
  }

  /** Whether any text was sent to the check yet. */
  asked(): boolean {
    return this.latest !== null;
  }

  stop(): void {
    this.stopped = true;
  }

  private send(): void {
    const text = this.latest;
    if (text === null || this.stopped) {
      this.busy = false;
      return;
    }
    this.busy = true;
    this.api
      .dspCheck(text)
      .then(
        (answer) => {
          if (!this.stopped && text === this.latest) this.onAnswer({ text, answer });
        },
        () => undefined, // a failed check leaves the status as it was
      )
      .finally(() => {
        this.busy = false;
        if (this.latest !== text) this.send();
      });
  }
}

// The check of the code while the user types: one "dsp_check" in flight at a
// time; a text typed meanwhile is sent when the answer comes, and only the
// answer to the latest text counts. The whole text goes with each check, so
// keys typed in a row are checked together, as their latest text: a check
// goes when the typing pauses, and at the latest a while after the first key
// not yet checked.
import type { BackendApi } from "../../bridge/api";

/** The pause in the typing after which its text is checked, in ms. */
export const CHECK_PAUSE_MS = 120;
/** The longest a typed text waits for its check while the typing goes on, in ms. */
export const CHECK_WAIT_MS = 400;

export interface CheckAnswer {
  text: string;
  answer: string | null;
}

export class DspChecker {
  private latest: string | null = null;
  /** When the last key was typed, and the first one not yet sent (null: none). */
  private typedAt = 0;
  private unsentSince: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private inFlight = false;
  private stopped = false;

  constructor(
    private readonly api: Pick<BackendApi, "dspCheck">,
    private readonly onAnswer: (answer: CheckAnswer) => void,
  ) {}

  /** A text typed: checked when the typing pauses. */
  check(text: string): void {
    this.latest = text;
    this.typedAt = Date.now();
    this.unsentSince ??= this.typedAt;
    if (!this.inFlight && this.timer === null) this.wait();
  }

  /** A text shown (a block opened, an undo): checked at once. */
  checkNow(text: string): void {
    this.latest = text;
    this.unsentSince = null;
    this.clearTimer();
    if (!this.inFlight) this.send();
  }

  /** Whether any text was sent to the check yet. */
  asked(): boolean {
    return this.latest !== null;
  }

  stop(): void {
    this.stopped = true;
    this.clearTimer();
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  /** When the latest text is due: the typing paused, or its first unsent key waited long enough. */
  private due(): number {
    return Math.min(this.typedAt + CHECK_PAUSE_MS, (this.unsentSince ?? 0) + CHECK_WAIT_MS);
  }

  private wait(): void {
    this.timer = setTimeout(
      () => {
        this.timer = null;
        // Keys typed since the timer was set move the time on.
        if (Date.now() < this.due()) this.wait();
        else this.send();
      },
      Math.max(0, this.due() - Date.now()),
    );
  }

  private send(): void {
    const text = this.latest;
    if (text === null || this.stopped) return;
    this.unsentSince = null;
    this.inFlight = true;
    this.api
      .dspCheck(text)
      .then(
        (answer) => {
          if (!this.stopped && text === this.latest) this.onAnswer({ text, answer });
        },
        () => undefined, // a failed check leaves the status as it was
      )
      .finally(() => {
        this.inFlight = false;
        if (this.stopped || this.latest === text) return;
        // Keys typed meanwhile wait for their pause; a text shown meanwhile goes at once.
        if (this.unsentSince !== null) this.wait();
        else this.send();
      });
  }
}

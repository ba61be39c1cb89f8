// The check of the code while the user types: one "dsp_check" in flight at a
// time; a text typed meanwhile is sent when the answer comes, and only the
// answer to the latest text counts.
import type { BackendApi } from "../../bridge/api";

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
  ) {}

  check(text: string): void {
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
    if (text === null || this.stopped) return;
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

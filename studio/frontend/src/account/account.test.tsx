import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell } from "../bridge/shell";
import { CONTACT_EMAIL } from "../config/sites";
import { renderScreen } from "../frame/testing";
import { chooseLanguage } from "../i18n/language";
import { applySuggestion, accountErrorText, runBusy } from "./errors";
import { cablePath, gateLayout } from "./gate";
import { SignInFlow, type AccountCheck } from "./SignInFlow";
import { SignInScreen } from "./SignInScreen";

const NEW_ACCOUNT: AccountCheck = {
  error: null,
  suggestion: null,
  exists: false,
  termsNeeded: true,
  termsChanged: false,
  termsVersion: "7",
  termsUrl: "https://orvanelabs.com/terms",
  privacyUrl: "https://orvanelabs.com/privacy",
};
const SIGNED_IN = { signedIn: true, email: "ada@example.com", offline: false, packsError: null };

beforeEach(() => {
  localStorage.clear();
  chooseLanguage("auto");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("account error sentences", () => {
  it.each([
    ["offline", "No connection to Orvane. Check your internet and try again."],
    ["slow_down", "Too many codes asked for. Wait a few minutes and try again."],
    ["bad_email", "That email address does not look right."],
    ["bad_domain", "No email can arrive at that address. Check how it is written."],
    ["disposable", "Temporary email addresses cannot be used. Use the one you normally use."],
    ["terms_required", "Accept the terms to go on."],
    ["wrong_code", "That code is not right. Check the email and try again."],
    ["code_expired", "That code has expired. Ask for a new one."],
    ["blocked", `This account is blocked. Write to ${CONTACT_EMAIL}.`],
    ["keychain", "Studio could not keep your sign-in in the Keychain."],
    ["server", "Something went wrong on the Orvane server. Try again in a moment."],
    ["signed_out", "Something went wrong on the Orvane server. Try again in a moment."],
    ["toString", "Something went wrong on the Orvane server. Try again in a moment."],
    ["the disk is full", "Something went wrong on the Orvane server. Try again in a moment."],
  ])("%s", (code, sentence) => {
    expect(accountErrorText(code)).toBe(sentence);
  });

  it("speaks the page's language", () => {
    chooseLanguage("de");
    expect(accountErrorText("offline")).not.toBe(
      "No connection to Orvane. Check your internet and try again.",
    );
  });

  it("runs an action busy, and shows its failure's sentence", async () => {
    const states: unknown[] = [];
    const run = runBusy(
      (busy) => states.push(busy),
      (error) => states.push(error),
    );
    await run(() => Promise.reject("wrong_code"));
    expect(states).toEqual([
      true,
      null,
      "That code is not right. Check the email and try again.",
      false,
    ]);
  });
});

describe("suggested addresses", () => {
  it.each([
    ["ada@gmial.com", "gmail.com", "ada@gmail.com"],
    ["a@b@gmial.com", "gmail.com", "a@b@gmail.com"],
    ["ada", "gmail.com", "gmail.com"],
  ])("%s with %s", (address, suggestion, fixed) => {
    expect(applySuggestion(address, suggestion)).toBe(fixed);
  });
});

describe("the chain beside the sign-in panel", () => {
  const at = (free: number) => {
    const { blocks } = gateLayout(free);
    return Object.fromEntries(blocks.map((b) => [b.id, b.x]));
  };

  it.each([
    [300, { in: -284, sat: -340, dl: -220, rv: 490, out: 700, lfo: 520 }],
    [480, { in: -464, sat: -340, dl: -220, rv: 490, out: 700, lfo: 520 }],
    [900, { in: -640, sat: -460, dl: -290, rv: 530, out: 790, lfo: 560 }],
    [1400, { in: -640, sat: -460, dl: -290, rv: 530, out: 790, lfo: 560 }],
  ])("free width %i", (free, xs) => {
    expect(at(free)).toEqual(xs);
  });

  it("starts the wider layout at 600 and the closer right side at 480", () => {
    expect(at(600).dl).toBe(-220);
    expect(at(630).dl).toBeCloseTo(-227);
    expect(at(500).rv).toBeCloseTo(494);
  });

  it("runs cables from block to block and through the panel's ports", () => {
    const { blocks, cables } = gateLayout(300);
    const dl = blocks.find((b) => b.id === "dl")!;
    expect(cables[2]!.path).toBe(cablePath(dl.x + 150, dl.y + 26, 0, 200));
    expect(cables[3]!.path).toBe(cablePath(420, 200, 490, 86));
    expect(cables.map((c) => c.delay)).toEqual([0.25, 0.4, 0.55, 0.7, 0.85, 1]);
    expect(cables[3]!.colour).toBe("#a855f7");
    expect(cables[5]).toMatchObject({ mod: true, path: "M 595 300 C 595 250, 565 162, 565 112" });
  });

  it.each([
    [0, 0, 40, 10, "M 0 0 C 50 0, -10 10, 40 10"],
    [0, 0, 300, 0, "M 0 0 C 150 0, 150 0, 300 0"],
    [300, 0, 0, 0, "M 300 0 C 450 0, -150 0, 0 0"],
  ])("cablePath(%i, %i, %i, %i)", (x1, y1, x2, y2, path) => {
    expect(cablePath(x1, y1, x2, y2)).toBe(path);
  });
});

async function flow(scripts: Record<string, (args: Record<string, unknown>) => unknown>) {
  const shell = new FakeShell();
  shell.script.set("open_link", () => null);
  shell.script.set("account_start", () => null);
  shell.script.set("account_verify", () => SIGNED_IN);
  for (const [command, script] of Object.entries(scripts)) shell.script.set(command, script);
  const screenOf = await renderScreen(shell, <SignInFlow />);
  return { shell, ...screenOf };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

async function click(name: string | RegExp) {
  await act(async () => void fireEvent.click(button(name)));
}

/** Seconds on the fake clock, one at a time so that each second's timer is set again. */
async function tick(seconds: number) {
  for (let i = 0; i < seconds; i += 1) await act(async () => void vi.advanceTimersByTime(1000));
}

async function typeAddress(text: string) {
  fireEvent.change(field("Email"), { target: { value: text } });
  await click("Continue");
}

describe("signing in", () => {
  it("creates an account: address without blanks, terms through open_link, code, then the store", async () => {
    const { sent, store } = await flow({ account_check: () => NEW_ACCOUNT });
    expect(button("Continue").disabled).toBe(true);
    await typeAddress("  ada@example.com ");
    expect(sent("account_check")).toEqual([{ email: "ada@example.com" }]);
    expect(screen.getByText("Create your Orvane account with ada@example.com.")).toBeTruthy();

    await click("Terms of Use");
    await click("Privacy Policy");
    expect(sent("open_link")).toEqual([
      { url: NEW_ACCOUNT.termsUrl },
      { url: NEW_ACCOUNT.privacyUrl },
    ]);
    const terms = screen.getAllByRole("checkbox")[0] as HTMLInputElement;
    expect(terms.checked).toBe(false);
    expect(button("Send code").disabled).toBe(true);

    fireEvent.change(field("Your name or brand"), { target: { value: "Ada Audio" } });
    fireEvent.click(terms);
    await click("Send code");
    expect(sent("account_start")).toEqual([
      {
        email: "ada@example.com",
        lang: "en",
        signup: { name: "Ada Audio", terms: "7", newsletter: false },
      },
    ]);

    fireEvent.change(field("Code"), { target: { value: "123 456" } });
    expect(field("Code").value).toBe("12345");
    expect(button("Sign in").disabled).toBe(true);
    fireEvent.change(field("Code"), { target: { value: "123456" } });
    await click("Sign in");
    expect(sent("account_verify")).toEqual([{ email: "ada@example.com", code: "123456" }]);
    expect(store.getState().account).toEqual(SIGNED_IN);
  });

  it("goes straight to the code for an account with current terms, and sends again without sign-up data", async () => {
    vi.useFakeTimers();
    const { sent } = await flow({
      account_check: () => ({ ...NEW_ACCOUNT, exists: true, termsNeeded: false }),
    });
    await typeAddress("ada@example.com");
    expect(sent("account_start")).toEqual([{ email: "ada@example.com", lang: "en", signup: null }]);
    expect(button(/Send again/).textContent).toBe("Send again (30)");
    expect(button(/Send again/).disabled).toBe(true);
    await tick(29);
    expect(button(/Send again/).textContent).toBe("Send again (1)");
    await tick(1);
    expect(button(/Send again/).textContent).toBe("Send again");
    await click("Send again");
    expect(sent("account_start")[1]).toEqual({
      email: "ada@example.com",
      lang: "en",
      signup: null,
    });
    expect(button(/Send again/).textContent).toBe("Send again (30)");
  });

  it("keeps the code step with its sentence when sending again is refused", async () => {
    vi.useFakeTimers();
    let starts = 0;
    await flow({
      account_check: () => ({ ...NEW_ACCOUNT, exists: true, termsNeeded: false }),
      account_start: () => {
        starts += 1;
        if (starts > 1) throw "slow_down";
        return null;
      },
    });
    await typeAddress("ada@example.com");
    await tick(30);
    await click("Send again");
    expect(
      screen.getByText("Too many codes asked for. Wait a few minutes and try again."),
    ).toBeTruthy();
    expect(field("Code")).toBeTruthy();
  });

  it("shows a refused address's sentence and question, and offers only the fixed address", async () => {
    const { sent } = await flow({
      account_check: ({ email }) =>
        email === "ada@gmail.com"
          ? NEW_ACCOUNT
          : { ...NEW_ACCOUNT, error: "bad_domain", suggestion: "gmail.com" },
    });
    await typeAddress("ada@gmial.com");
    expect(
      screen.getByText(
        "No email can arrive at that address. Check how it is written. Did you mean ada@gmail.com?",
      ),
    ).toBeTruthy();
    expect(screen.queryByText(/No, keep/)).toBeNull();
    await click("Use ada@gmail.com");
    expect(sent("account_check")).toEqual([{ email: "ada@gmial.com" }, { email: "ada@gmail.com" }]);
    expect(screen.getByText("Create your Orvane account with ada@gmail.com.")).toBeTruthy();
  });

  it("keeps the typed address on request when only a suggestion came", async () => {
    await flow({ account_check: () => ({ ...NEW_ACCOUNT, suggestion: "gmail.com" }) });
    await typeAddress("ada@gmial.com");
    await click("No, keep ada@gmial.com");
    expect(screen.getByText("Create your Orvane account with ada@gmial.com.")).toBeTruthy();
  });

  it("shows a refusal without a suggestion as the error line, in the address step", async () => {
    await flow({ account_check: () => ({ ...NEW_ACCOUNT, error: "disposable" }) });
    await typeAddress("ada@trash.mail");
    expect(screen.getByText(/Temporary email addresses/).className).toBe("hint error");
    expect(field("Email").value).toBe("ada@trash.mail");
  });

  it("hides the name under changed terms but sends the stored brand", async () => {
    localStorage.setItem("orvane.vendor", "Nightshade");
    const { sent } = await flow({
      account_check: () => ({ ...NEW_ACCOUNT, exists: true, termsChanged: true }),
    });
    await typeAddress("ada@example.com");
    expect(screen.queryByLabelText("Your name or brand")).toBeNull();
    expect(screen.getByText(/The terms have changed/)).toBeTruthy();
    fireEvent.click(screen.getAllByRole("checkbox")[0]!);
    fireEvent.click(screen.getAllByRole("checkbox")[1]!);
    await click("Send code");
    expect(sent("account_start")[0]!.signup).toEqual({
      name: "Nightshade",
      terms: "7",
      newsletter: true,
    });
  });

  it("shows a wrong code's sentence and keeps the code", async () => {
    await flow({
      account_check: () => ({ ...NEW_ACCOUNT, exists: true, termsNeeded: false }),
      account_verify: () => {
        throw "wrong_code";
      },
    });
    await typeAddress("ada@example.com");
    fireEvent.change(field("Code"), { target: { value: "654321" } });
    await click("Sign in");
    expect(screen.getByText("That code is not right. Check the email and try again.")).toBeTruthy();
    expect(field("Code").value).toBe("654321");
  });
});

describe("the sign-in screen", () => {
  it("opens the maker's terms and privacy pages and moves the window from its canvas only", async () => {
    const shell = new FakeShell();
    shell.script.set("open_link", () => null);
    const { sent } = await renderScreen(shell, <SignInScreen />);
    await click("Terms of Use");
    await click("Privacy Policy");
    expect(sent("open_link")).toEqual([
      { url: "https://orvanelabs.com/terms" },
      { url: "https://orvanelabs.com/privacy" },
    ]);
    fireEvent.mouseDown(document.querySelector(".gate-panel")!);
    fireEvent.mouseDown(field("Email"));
    expect(shell.facilityCalls).toEqual([]);
    fireEvent.mouseDown(document.querySelector(".gate-canvas")!);
    expect(shell.facilityCalls.map((c) => c.name)).toEqual(["start_dragging"]);
  });

  it("draws the chain's six blocks with their catalogue names and choices", async () => {
    await renderScreen(new FakeShell(), <SignInScreen />);
    const labels = Array.from(document.querySelectorAll(".gate-block")).map((b) => b.textContent);
    expect(labels).toEqual([
      "Input",
      "SaturationTube",
      "DelayPing-pong",
      "ReverbHall",
      "Output",
      "ModulatorLFO",
    ]);
    expect(document.querySelectorAll(".gate-cable")).toHaveLength(6);
  });
});

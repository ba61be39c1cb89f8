// The sign-in: an address, the terms when the account is new or they
// changed, then the six-digit code that the service e-mails.
import {
  useEffect,
  useRef,
  useState,
  type FormEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import type { AccountStatus } from "../bridge/api";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { preferences } from "../store/preferences";
import "./account.css";
import { applySuggestion, accountErrorText, runBusy } from "./errors";

/** The service's answer about an address. */
export interface AccountCheck {
  error: string | null;
  suggestion: string | null;
  exists: boolean;
  termsNeeded: boolean;
  termsChanged: boolean;
  termsVersion: string;
  termsUrl: string;
  privacyUrl: string;
}

export interface Signup {
  name: string;
  terms: string;
  newsletter: boolean;
}

export type Step =
  | { kind: "email" }
  | { kind: "suggestion"; address: string; check: AccountCheck; fixed: string }
  | { kind: "signup"; address: string; check: AccountCheck }
  | { kind: "code"; address: string; signup: Signup | null };

export const RESEND_SECONDS = 30;
const CODE_LENGTH = 6;

/** What the code field keeps of a typed or pasted text: digits of its first six characters. */
export const codeDigits = (text: string) => text.slice(0, CODE_LENGTH).replace(/\D/g, "");

export function SignInFlow() {
  const { api, store } = useServices();
  const lang = useStudio((s) => s.lang);
  const [step, setStep] = useState<Step>({ kind: "email" });
  const [address, setAddress] = useState("");
  const [code, setCode] = useState("");
  const [name, setName] = useState(() => preferences.vendor());
  const [terms, setTerms] = useState(false);
  const [newsletter, setNewsletter] = useState(false);
  const [countdown, setCountdown] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = runBusy(setBusy, setError);

  useEffect(() => {
    if (countdown <= 0) return;
    const timer = setTimeout(() => setCountdown((n) => n - 1), 1000);
    return () => clearTimeout(timer);
  }, [countdown]);

  const startCode = async (to: string, signup: Signup | null) => {
    await api.accountStart(to, lang, signup ? { ...signup } : null);
    setStep({ kind: "code", address: to, signup });
    setCode("");
    setCountdown(RESEND_SECONDS);
  };
  const sendCode = (to: string, signup: Signup | null) => run(() => startCode(to, signup));

  // Inside a runner already: sends the code at once or asks for the terms.
  const proceed = async (to: string, check: AccountCheck) => {
    if (check.exists && !check.termsNeeded) return startCode(to, null);
    setTerms(false);
    setNewsletter(false);
    setStep({ kind: "signup", address: to, check });
  };

  const checkAddress = (to: string) =>
    run(async () => {
      const check = (await api.accountCheck(to)) as AccountCheck;
      if (check.suggestion) {
        const fixed = applySuggestion(to, check.suggestion);
        setStep({ kind: "suggestion", address: to, check, fixed });
      } else if (check.error) {
        setError(accountErrorText(check.error));
      } else {
        await proceed(to, check);
      }
    });

  const verify = (to: string) =>
    run(async () => {
      const status = await api.accountVerify(to, code);
      store.getState().setAccount(status as AccountStatus);
      setStep({ kind: "email" });
      setCode("");
    });

  const backToEmail = () => {
    setStep({ kind: "email" });
    setError(null);
  };

  return (
    <div className="signin-flow">
      {step.kind === "email" && (
        <EmailStep address={address} setAddress={setAddress} busy={busy} check={checkAddress} />
      )}
      {step.kind === "suggestion" && (
        <>
          <p className="hint">
            {step.check.error ? `${accountErrorText(step.check.error)} ` : ""}
            {translate("Did you mean {email}?", { email: step.fixed })}
          </p>
          <div className="set-row end">
            {!step.check.error && (
              <button
                className="ghost"
                disabled={busy}
                onClick={() => void run(() => proceed(step.address, step.check))}
              >
                {translate("No, keep {email}", { email: step.address })}
              </button>
            )}
            <button
              className="primary"
              disabled={busy}
              onClick={() => {
                setAddress(step.fixed);
                void checkAddress(step.fixed);
              }}
            >
              {translate("Use {email}", { email: step.fixed })}
            </button>
          </div>
        </>
      )}
      {step.kind === "signup" && (
        <SignupStep
          step={step}
          name={name}
          setName={setName}
          terms={terms}
          setTerms={setTerms}
          newsletter={newsletter}
          setNewsletter={setNewsletter}
          busy={busy}
          back={backToEmail}
          send={() =>
            void sendCode(step.address, { name, terms: step.check.termsVersion, newsletter })
          }
        />
      )}
      {step.kind === "code" && (
        <CodeStep
          step={step}
          code={code}
          setCode={setCode}
          countdown={countdown}
          busy={busy}
          verify={() => void verify(step.address)}
          resend={() => void sendCode(step.address, step.signup)}
          back={backToEmail}
        />
      )}
      {error && <p className="hint error">{error}</p>}
    </div>
  );
}

function EmailStep(props: {
  address: string;
  setAddress: (text: string) => void;
  busy: boolean;
  check: (address: string) => Promise<void>;
}) {
  const trimmed = props.address.trim();
  return (
    <>
      <ComboRow
        id="signin-email"
        label={translate("Email")}
        action={translate("Continue")}
        ready={trimmed !== "" && !props.busy}
        submit={() => void props.check(trimmed)}
      >
        <input
          id="signin-email"
          type="email"
          inputMode="email"
          autoComplete="email"
          placeholder="ada@example.com"
          value={props.address}
          onChange={(e) => props.setAddress(e.target.value)}
        />
      </ComboRow>
      <p className="hint">
        {translate(
          "Sign in or create your account with your email: we send you a code, no password needed.",
        )}
      </p>
    </>
  );
}

/** A labelled field with its button, the button or Enter running `submit` when `ready`. */
function ComboRow(props: {
  id: string;
  label: string;
  action: string;
  ready: boolean;
  submit: () => void;
  children: ReactNode;
}) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (props.ready) props.submit();
  };
  return (
    <form className="set-row" onSubmit={submit}>
      <label htmlFor={props.id}>{props.label}</label>
      <div className="set-combo">
        {props.children}
        <button type="submit" className="primary" disabled={!props.ready}>
          {props.action}
        </button>
      </div>
    </form>
  );
}

function CheckLine(props: { checked: boolean; set: (on: boolean) => void; children: ReactNode }) {
  return (
    <label className="fmt">
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(e) => props.set(e.target.checked)}
      />
      <span>{props.children}</span>
    </label>
  );
}

/** "Use another email" and the step's own button. */
function BackRow({
  busy,
  back,
  children,
}: {
  busy: boolean;
  back: () => void;
  children: ReactNode;
}) {
  return (
    <div className="set-row end">
      <button className="ghost" disabled={busy} onClick={back}>
        {translate("Use another email")}
      </button>
      {children}
    </div>
  );
}

function SignupStep(props: {
  step: Extract<Step, { kind: "signup" }>;
  name: string;
  setName: (text: string) => void;
  terms: boolean;
  setTerms: (on: boolean) => void;
  newsletter: boolean;
  setNewsletter: (on: boolean) => void;
  busy: boolean;
  back: () => void;
  send: () => void;
}) {
  const { api } = useServices();
  const { check, address } = props.step;
  const open = (url: string) => (event: MouseEvent) => {
    event.preventDefault();
    api.openLink(url).catch(() => undefined);
  };
  const intro = check.termsChanged
    ? "The terms have changed. Accept them to go on signing in with {email}."
    : check.exists
      ? "Accept the terms to start using your Orvane account {email}."
      : "Create your Orvane account with {email}.";
  return (
    <>
      <p className="hint">{translate(intro, { email: address })}</p>
      {!check.termsChanged && (
        <div className="set-row">
          <label htmlFor="signin-name">{translate("Your name or brand")}</label>
          <input
            id="signin-name"
            type="text"
            placeholder="Nightshade Audio"
            value={props.name}
            onChange={(e) => props.setName(e.target.value)}
          />
        </div>
      )}
      <CheckLine checked={props.terms} set={props.setTerms}>
        {translate("I accept the")}{" "}
        <button type="button" className="link" onClick={open(check.termsUrl)}>
          {translate("Terms of Use")}
        </button>{" "}
        {translate("and the")}{" "}
        <button type="button" className="link" onClick={open(check.privacyUrl)}>
          {translate("Privacy Policy")}
        </button>
      </CheckLine>
      <CheckLine checked={props.newsletter} set={props.setNewsletter}>
        {translate("Send me news about Orvane by email")}{" "}
        <span className="hint">{translate("(you can stop at any time)")}</span>
      </CheckLine>
      <BackRow busy={props.busy} back={props.back}>
        <button className="primary" disabled={props.busy || !props.terms} onClick={props.send}>
          {translate("Send code")}
        </button>
      </BackRow>
    </>
  );
}

function CodeStep(props: {
  step: Extract<Step, { kind: "code" }>;
  code: string;
  setCode: (text: string) => void;
  countdown: number;
  busy: boolean;
  verify: () => void;
  resend: () => void;
  back: () => void;
}) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const complete = props.code.length === CODE_LENGTH;
  return (
    <>
      <ComboRow
        id="signin-code"
        label={translate("Code")}
        action={translate("Sign in")}
        ready={complete && !props.busy}
        submit={props.verify}
      >
        <input
          id="signin-code"
          ref={field}
          type="text"
          inputMode="numeric"
          autoComplete="one-time-code"
          maxLength={CODE_LENGTH}
          value={props.code}
          onChange={(e) => props.setCode(codeDigits(e.target.value))}
        />
      </ComboRow>
      <p className="hint">
        {translate("We sent a code to {email}. It works for 10 minutes.", {
          email: props.step.address,
        })}{" "}
        {translate("Not arrived? Check your spam folder.")}
      </p>
      <BackRow busy={props.busy} back={props.back}>
        <button disabled={props.busy || props.countdown > 0} onClick={props.resend}>
          {props.countdown > 0
            ? translate("Send again ({n})", { n: props.countdown })
            : translate("Send again")}
        </button>
      </BackRow>
    </>
  );
}

// What the account commands' failures mean to the person, the runner that
// every account action goes through, and the fix of an address's domain.
import { errorText } from "../bridge/shell";
import { CONTACT_EMAIL } from "../config/sites";
import { translate } from "../i18n/language";

const SENTENCES: Readonly<Record<string, string>> = {
  offline: "No connection to Orvane. Check your internet and try again.",
  slow_down: "Too many codes asked for. Wait a few minutes and try again.",
  bad_email: "That email address does not look right.",
  bad_domain: "No email can arrive at that address. Check how it is written.",
  disposable: "Temporary email addresses cannot be used. Use the one you normally use.",
  terms_required: "Accept the terms to go on.",
  wrong_code: "That code is not right. Check the email and try again.",
  code_expired: "That code has expired. Ask for a new one.",
  keychain: "Studio could not keep your sign-in in the Keychain.",
};

/** The sentence for an account command's error code; any other text reads as a server fault. */
export function accountErrorText(code: unknown): string {
  const text = errorText(code);
  if (text === "blocked")
    return `${translate("This account is blocked. Write to")} ${CONTACT_EMAIL}.`;
  const sentence = Object.hasOwn(SENTENCES, text) ? SENTENCES[text] : undefined;
  return translate(sentence ?? "Something went wrong on the Orvane server. Try again in a moment.");
}

/**
 * A runner for account actions: busy while the action runs, the error line
 * cleared before it and set to the failure's sentence after it.
 */
export function runBusy(
  setBusy: (busy: boolean) => void,
  setError: (error: string | null) => void,
) {
  return async (action: () => Promise<unknown>): Promise<void> => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (error) {
      setError(accountErrorText(error));
    } finally {
      setBusy(false);
    }
  };
}

/** The address up to its last at sign, followed by the suggested domain. */
export function applySuggestion(address: string, suggestion: string): string {
  const at = address.lastIndexOf("@");
  return at < 0 ? suggestion : address.slice(0, at + 1) + suggestion;
}

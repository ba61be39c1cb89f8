// Who is signed in, the newsletter switch, sign-out and the deletion of the account.
import { useEffect, useState } from "react";
import { runBusy } from "../account/errors";
import type { AccountStatus } from "../bridge/api";
import { useServices, useStudio } from "../frame/context";
import { translate } from "../i18n/language";
import { initials } from "./format";
import { SettingsRow } from "./SettingsRow";

interface Details {
  name: string | null;
  newsletter: boolean | null;
}

const DELETE_NOTE =
  "Your Orvane account is deleted. Your plugins and projects stay on this computer.";

export function AccountSection() {
  const { api, store, shell } = useServices();
  const account = useStudio((s) => s.account);
  const signedIn = account?.signedIn === true;
  const [details, setDetails] = useState<Details | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = runBusy(setBusy, setError);

  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    api.accountDetails().then(
      (answer) => live && setDetails(answer as Details),
      () => live && setDetails(null),
    );
    return () => {
      live = false;
    };
  }, [api, signedIn]);

  if (!account) return null;
  const name = typeof details?.name === "string" ? details.name.trim() : "";
  const email = account.email ?? "";

  const signOut = () =>
    run(async () => store.getState().setAccount((await api.accountLogout()) as AccountStatus));

  const setNewsletter = (on: boolean) =>
    run(async () => {
      await api.accountSetNewsletter(on);
      setDetails((kept) => (kept ? { ...kept, newsletter: on } : kept));
    });

  const deleteAccount = async () => {
    const sure = await shell.ask(translate(DELETE_NOTE), {
      title: translate("Delete your Orvane account?"),
      kind: "warning",
      okLabel: translate("Delete account"),
      cancelLabel: translate("Cancel"),
    });
    if (!sure) return;
    await run(async () =>
      store.getState().setAccount((await api.accountDelete()) as AccountStatus),
    );
  };

  return (
    <section className="set-sec" id="set-account">
      <div className="acct-hero">
        <div className="acct-id">
          <span className="avatar" aria-hidden="true">
            {initials(name, email)}
          </span>
          <div className="acct-who">
            <b>{name || email}</b>
            {name && <div className="acct-mail">{email}</div>}
          </div>
        </div>
        <button disabled={busy} onClick={() => void signOut()}>
          {translate("Sign out")}
        </button>
      </div>
      {account.packsError && (
        <p className="sg-note error">
          {translate(
            "The blocks of the module packs could not be set up ({error}). They let the sound through until Studio tries again.",
            { error: account.packsError },
          )}
        </p>
      )}
      <div className="sg">
        {details && (
          <SettingsRow
            label={translate("Send me news about Orvane by email")}
            note={translate("(you can stop at any time)")}
          >
            <input
              type="checkbox"
              className="switch"
              aria-label={translate("Send me news about Orvane by email")}
              checked={details.newsletter === true}
              disabled={busy}
              onChange={(e) => void setNewsletter(e.target.checked)}
            />
          </SettingsRow>
        )}
        <SettingsRow label={translate("Delete your account")} note={translate(DELETE_NOTE)}>
          <button className="danger" disabled={busy} onClick={() => void deleteAccount()}>
            {translate("Delete account…")}
          </button>
        </SettingsRow>
      </div>
      {error && <p className="sg-note error">{error}</p>}
    </section>
  );
}

// "Controlled by" a control of the plug-in: a link to that control on the
// Controls tab.
import { translate } from "../../i18n/language";

export function ControlledBy({ name, onClick }: { name: string; onClick(): void }) {
  return (
    <button className="link controlled-by" onClick={onClick}>
      {translate("Controlled by “{name}”", { name })}
    </button>
  );
}

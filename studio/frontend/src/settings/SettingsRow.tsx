// One row of the settings sheet: its label and note on the left, its control on the right.
import type { ReactNode } from "react";

export function SettingsRow(props: { label: ReactNode; note?: ReactNode; children?: ReactNode }) {
  return (
    <div className="sr">
      <div className="sr-text">
        <div className="sr-label">{props.label}</div>
        {props.note !== undefined && <div className="sr-note">{props.note}</div>}
      </div>
      {props.children !== undefined && <div className="sr-ctl">{props.children}</div>}
    </div>
  );
}

// A button that opens the menu of settings a control may move, one group per
// block.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { translate } from "../../i18n/language";
import { blockColor, DEFAULT_COLOR, nodeTitle, settingLabel } from "../../sound/catalogue";
import type { Candidate } from "./model";

export interface SettingPickerProps {
  candidates: Candidate[];
  onPick(candidate: Candidate): void;
  label: ReactNode;
  current?: { node: string; param: string } | undefined;
  disabled?: boolean | undefined;
  className?: string | undefined;
}

export function SettingPicker({
  candidates,
  onPick,
  label,
  current,
  disabled,
  className,
}: SettingPickerProps) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const away = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener("pointerdown", away);
    return () => window.removeEventListener("pointerdown", away);
  }, [open]);

  const groups: { node: Candidate["node"]; items: Candidate[] }[] = [];
  for (const c of candidates) {
    const group = groups.find((g) => g.node.id === c.node.id);
    if (group) group.items.push(c);
    else groups.push({ node: c.node, items: [c] });
  }
  return (
    <div className={`setting-picker ${className ?? ""}`} ref={root}>
      <button
        className="picker-button"
        disabled={disabled}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {label}
      </button>
      {open && (
        <div className="picker-menu" role="menu">
          {groups.length === 0 && (
            <p className="hint">{translate("Every setting is already moved by a control.")}</p>
          )}
          {groups.map((g) => (
            <div key={g.node.id} className="picker-group">
              <div className="picker-heading">
                <span
                  className="dot"
                  style={{ background: blockColor(g.node.type) ?? DEFAULT_COLOR }}
                />
                <span className="block-title">{nodeTitle(g.node)}</span>
              </div>
              {g.items.map((c) => {
                const on = current?.node === c.node.id && current?.param === c.setting.name;
                return (
                  <button
                    key={c.setting.name}
                    role="menuitem"
                    className={on ? "on" : ""}
                    onClick={() => {
                      setOpen(false);
                      onPick(c);
                    }}
                  >
                    {settingLabel(g.node.type, c.setting.name)}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

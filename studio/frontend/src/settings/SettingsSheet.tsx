// The settings sheet: a rail of sections on the left, the sections scrolling
// on the right, the rail following the scroll.
import { useCallback, useEffect, useRef, useState } from "react";
import { useServices, useStudio } from "../frame/context";
import { useModal } from "../frame/useModal";
import { translate } from "../i18n/language";
import { AccountSection } from "./AccountSection";
import { AudioSection, FilesSection, GeneralSection, type Devices } from "./sections";
import "./settings.css";

export const SECTIONS = [
  {
    id: "account",
    element: "set-account",
    label: "Account",
    icon: "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM4 20c1.4-3.5 4.4-5 8-5s6.6 1.5 8 5",
  },
  {
    id: "general",
    element: "set-general",
    label: "General",
    icon: "M4 7h10M18 7h2M4 17h4M12 17h8M16 5v4M10 15v4",
  },
  { id: "audio", element: "set-audio", label: "Audio", icon: "M3 12h2l2-5 3 10 3-8 2 5 2-2h4" },
  {
    id: "files",
    element: "set-files",
    label: "Files",
    icon: "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z",
  },
] as const;

type Section = (typeof SECTIONS)[number];

/** How far below the scroll position a section's top may lie and still count as the one in view. */
const SPY_SLACK = 120;
const END_SLACK = 4;
const JUMP_DELAY_MS = 120;

/** The id of the section in view: the last whose top is within reach, or the last one at the end. */
export function activeSection(
  tops: readonly { id: string; top: number }[],
  scrollTop: number,
  clientHeight: number,
  scrollHeight: number,
): string | null {
  if (tops.length === 0) return null;
  if (scrollTop + clientHeight >= scrollHeight - END_SLACK) return tops[tops.length - 1]!.id;
  let active = tops[0]!.id;
  for (const { id, top } of tops) if (top <= scrollTop + SPY_SLACK) active = id;
  return active;
}

function Icon({ d, size = 17, width = 1.8 }: { d: string; size?: number; width?: number }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={width}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={d} />
    </svg>
  );
}

export function SettingsSheet() {
  const { api, shell, store } = useServices();
  const signedIn = useStudio((s) => s.account?.signedIn === true);
  const settingsAt = useStudio((s) => s.settingsAt);
  const main = useRef<HTMLDivElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  // The about box above the sheet takes its own Escape.
  useModal(sheet, () => {
    if (!store.getState().aboutOpen) store.getState().showSettings(false);
  });
  const [devices, setDevices] = useState<Devices>({ default: null, devices: [] });
  const [cacheSize, setCacheSize] = useState<number | null>(null);
  const [version, setVersion] = useState("");
  const [midi, setMidi] = useState<string[]>([]);
  const shown: readonly Section[] = SECTIONS.filter((s) => s.id !== "account" || signedIn);
  const [active, setActive] = useState<string>(shown[0]!.id);

  useEffect(() => {
    let live = true;
    const keep =
      <T,>(set: (value: T) => void) =>
      (value: T) => {
        if (live) set(value);
      };
    const nothing = () => undefined;
    api.audioDevices().then(keep(setDevices), nothing);
    api.cacheSize().then(keep(setCacheSize), nothing);
    shell.version().then(keep(setVersion), nothing);
    api.midiInputs().then(keep(setMidi), nothing);
    void store.getState().loadAccount(true);
    return () => {
      live = false;
    };
  }, [api, shell, store]);

  const scrollTo = useCallback((element: string) => {
    const area = main.current;
    const target = area?.querySelector<HTMLElement>(`#${element}`);
    if (!area || !target) return;
    const top =
      target.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;
    area.scrollTo?.({ top, behavior: "smooth" });
  }, []);

  useEffect(() => {
    const section = SECTIONS.find((s) => s.id === settingsAt);
    if (!section) return;
    const timer = setTimeout(() => scrollTo(section.element), JUMP_DELAY_MS);
    return () => clearTimeout(timer);
  }, [settingsAt, scrollTo]);

  const spy = () => {
    const area = main.current;
    if (!area) return;
    const origin = area.getBoundingClientRect().top - area.scrollTop;
    const tops = shown.flatMap((s) => {
      const element = area.querySelector<HTMLElement>(`#${s.element}`);
      return element ? [{ id: s.id, top: element.getBoundingClientRect().top - origin }] : [];
    });
    const found = activeSection(tops, area.scrollTop, area.clientHeight, area.scrollHeight);
    if (found) setActive(found);
  };

  // A section that goes (the account, on signing out) leaves the rail on the first shown.
  const current = shown.some((s) => s.id === active) ? active : shown[0]!.id;
  return (
    <div
      className="modal-back sheet-back"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) store.getState().showSettings(false);
      }}
    >
      <div
        className="sheet settings-sheet"
        role="dialog"
        aria-modal="true"
        aria-label={translate("Settings")}
        tabIndex={-1}
        ref={sheet}
      >
        <nav className="rail sheet-rail">
          <h2>{translate("Settings")}</h2>
          {shown.map((s) => (
            <button
              key={s.id}
              className={s.id === current ? "rail-item on" : "rail-item"}
              onClick={() => scrollTo(s.element)}
            >
              <Icon d={s.icon} />
              {translate(s.label)}
            </button>
          ))}
          <button
            className="rail-foot about-open"
            title={translate("About Orvane Studio")}
            onClick={() => store.getState().showAbout(true)}
          >
            <img src="/logo.svg" alt="" width={18} height={18} />
            <span>
              <b>Orvane Studio</b>
              <span className="rail-version">
                {version ? translate("Version {v}", { v: version }) : "\u00a0"}
              </span>
            </span>
          </button>
        </nav>
        <div className="sheet-main" ref={main} onScroll={spy}>
          <button
            className="ghost icon sheet-close"
            title={translate("Close")}
            aria-label={translate("Close")}
            onClick={() => store.getState().showSettings(false)}
          >
            <Icon d="M6 6l12 12M18 6 6 18" size={16} width={2} />
          </button>
          {signedIn && <AccountSection />}
          <GeneralSection />
          <AudioSection devices={devices} midi={midi} />
          <FilesSection cacheSize={cacheSize} setCacheSize={setCacheSize} />
        </div>
      </div>
    </div>
  );
}

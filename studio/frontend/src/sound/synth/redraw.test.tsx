import { act, cleanup } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SynthEditorOverlay } from "../canvas/panes";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import type { KnobProps } from "../inspector/Knob";
import { writeSynthSetting } from "./controls";
import { synthFixture } from "./fixture";
import { findSetting } from "./layout";

// Every drawing of a knob, with the value it showed.
const drawings = vi.hoisted((): { value: number }[] => []);
vi.mock("../inspector/Knob", async (load) => {
  const actual = await load<typeof import("../inspector/Knob")>();
  return {
    ...actual,
    Knob: (props: KnobProps) => {
      drawings.push({ value: props.value });
      return actual.Knob(props);
    },
  };
});

afterEach(cleanup);

const descriptor = synthFixture();

describe("the synth editor's drawing", () => {
  it("draws again only the knob of the setting an edit changed", async () => {
    const h = await studioWith(
      chainProject([["s1", "synth", { "layout.oscillators": "3", "fm.2to1": 0.3 }]]),
      [...MODULES, descriptor],
    );
    h.store.getState().openSynthEditor("s1");
    await h.mount(<SynthEditorOverlay node="s1" />);
    expect(drawings.length).toBeGreaterThan(5);
    drawings.length = 0;
    const level = findSetting(descriptor, "osc2.level");
    if (!level) throw new Error("fixture lacks osc2.level");
    await act(() => writeSynthSetting({ api: h.api, store: h.store }, "s1", level, 0.25));
    expect(h.node("s1").params["osc2.level"]).toBe(0.25);
    expect(drawings).toEqual([{ value: 0.25 }]);
  });
});

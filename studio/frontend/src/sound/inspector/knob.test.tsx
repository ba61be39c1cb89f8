import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Knob, knobAngle, type KnobFollow } from "./Knob";
import { taperPosition, taperValue, type Taper } from "./taper";

afterEach(cleanup);

describe("taper maps", () => {
  it.each<[string, number, number, number, Taper, number]>([
    ["log in the middle of the audio range", 1000, 20, 20000, "log", 0.566],
    ["log at the bottom", 20, 20, 20000, "log", 0],
    ["slow is the square root", 0.25, 0, 1, "slow", 0.5],
    ["slow below the range is held", -1, 0, 1, "slow", 0],
    ["straight above the range is not held", 1.5, 0, 1, undefined, 1.5],
    ["straight below the range is not held", -5, 0, 10, undefined, -0.5],
    ["an empty range", 3, 2, 2, undefined, 0],
    ["log with a zero minimum falls back to straight", 5, 0, 10, "log", 0.5],
  ])("position: %s", (_, value, min, max, taper, expected) => {
    expect(taperPosition(value, min, max, taper)).toBeCloseTo(expected, 3);
  });

  it.each<[string, number, number, number, Taper, number]>([
    ["slow halfway is a quarter", 0.5, 0, 1, "slow", 0.25],
    ["log halfway is the geometric mean", 0.5, 20, 20000, "log", Math.sqrt(20 * 20000)],
    ["straight", 0.25, -1, 1, undefined, -0.5],
    ["positions above 1 are held", 1.7, 0, 10, undefined, 10],
    ["positions below 0 are held", -0.2, 20, 20000, "log", 20],
  ])("value: %s", (_, position, min, max, taper, expected) => {
    expect(taperValue(position, min, max, taper)).toBeCloseTo(expected, 6);
  });

  it("goes there and back for every taper", () => {
    for (const taper of [undefined, "log", "slow"] as Taper[])
      for (const v of [20, 440, 5000, 19999])
        expect(taperValue(taperPosition(v, 20, 20000, taper), 20, 20000, taper)).toBeCloseTo(v, 6);
  });
});

function knob(props: Partial<Parameters<typeof Knob>[0]> = {}) {
  const onChange = vi.fn();
  const onEnd = vi.fn();
  const view = render(
    <Knob value={0} min={-1} max={1} onChange={onChange} onEnd={onEnd} {...props} />,
  );
  const svg = view.container.querySelector("svg") as SVGSVGElement;
  return { ...view, svg, onChange, onEnd };
}

/** The end point of an arc path ("M x y A r r 0 f 1 x y"). */
const arcEnd = (d: string) => d.split(" ").slice(-2).map(Number);

describe("the knob's drawing", () => {
  it("draws no value arc at the centre of a -1..1 knob", () => {
    const { container } = knob({ value: 0 });
    expect(container.querySelector(".k-arc")).toBeNull();
    expect(container.querySelector(".k-track")).not.toBeNull();
  });

  it("draws the arc of 0.5 on a -1..1 knob from the top to the right", () => {
    const { container } = knob({ value: 0.5, size: 52 });
    const d = container.querySelector(".k-arc")?.getAttribute("d") ?? "";
    // From the top (angle 0) clockwise to 67.5 degrees.
    const [x0, y0] = d.slice(1).split(" ").slice(0, 2).map(parseFloat) as [number, number];
    expect(x0).toBeCloseTo(26, 1);
    expect(y0).toBeCloseTo(3, 1);
    const [x1, y1] = arcEnd(d) as [number, number];
    expect(x1).toBeCloseTo(26 + 23 * Math.sin((67.5 * Math.PI) / 180), 1);
    expect(y1).toBeCloseTo(26 - 23 * Math.cos((67.5 * Math.PI) / 180), 1);
  });

  it("starts the arc at the bottom of a 0..1 knob and of a log knob", () => {
    for (const props of [
      { value: 0.5, min: 0, max: 1 },
      { value: 1000, min: 20, max: 20000, log: true },
    ]) {
      const { container, unmount } = knob(props);
      const d = container.querySelector(".k-arc")?.getAttribute("d") ?? "";
      const [x0] = d.slice(1).split(" ").map(parseFloat) as [number];
      expect(x0).toBeCloseTo(26 + 23 * Math.sin((-135 * Math.PI) / 180), 1);
      unmount();
    }
  });

  it("draws one ring per modulation, none for a tiny one, and thinner body", () => {
    const { container } = knob({
      value: 0,
      mods: [
        { amount: 0.25, color: "#f0abfc" },
        { amount: 0.001, color: "#f0abfc" },
        { amount: -0.3, color: "#abc" },
      ],
    });
    const rings = [...container.querySelectorAll(".k-mod")];
    expect(rings.map((r) => r.getAttribute("stroke"))).toEqual(["#f0abfc", "#abc"]);
    expect(container.querySelector("circle")?.getAttribute("r")).toBe(String(52 / 2 - 3 - 6 - 3));
  });

  it("shows label and value, and a thicker pointer on a big knob", () => {
    const { container } = knob({ label: "Drive", display: "3.0 dB", size: 80 });
    expect(container.querySelector(".k-label")?.getAttribute("title")).toBe("Drive");
    expect(container.querySelector(".k-value")?.textContent).toBe("3.0 dB");
    expect(container.querySelector(".k-pointer")?.getAttribute("stroke-width")).toBe("2.6");
    expect(knobAngle(0.5)).toBe(0);
  });
});

describe("turning the knob", () => {
  it("covers the whole range in 180 px, and in 900 px with Shift", () => {
    const { svg, onChange, onEnd } = knob({ value: 0, min: 0, max: 10 });
    fireEvent.pointerDown(svg, { button: 0, clientY: 500, pointerId: 1 });
    fireEvent.pointerMove(svg, { clientY: 410 });
    expect(onChange).toHaveBeenLastCalledWith(5);
    fireEvent.pointerMove(svg, { clientY: 320 });
    expect(onChange).toHaveBeenLastCalledWith(10);
    fireEvent.pointerMove(svg, { clientY: 0 });
    expect(onChange).toHaveBeenLastCalledWith(10);
    fireEvent.pointerUp(svg);
    expect(onEnd).toHaveBeenCalledTimes(1);

    fireEvent.pointerDown(svg, { button: 0, clientY: 500, pointerId: 1 });
    fireEvent.pointerMove(svg, { clientY: 410, shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(1);
    fireEvent.pointerCancel(svg);
    expect(onEnd).toHaveBeenCalledTimes(2);
  });

  it("drags on the taper and rounds with steps", () => {
    const log = knob({ value: 20, min: 20, max: 20000, log: true });
    fireEvent.pointerDown(log.svg, { button: 0, clientY: 100 });
    fireEvent.pointerMove(log.svg, { clientY: 10 });
    expect(log.onChange.mock.calls[0]?.[0]).toBeCloseTo(Math.sqrt(20 * 20000), 6);
    log.unmount();
    const stepped = knob({ value: 1, min: 1, max: 16, steps: 15 });
    fireEvent.pointerDown(stepped.svg, { button: 0, clientY: 100 });
    fireEvent.pointerMove(stepped.svg, { clientY: 95 });
    expect(stepped.onChange).toHaveBeenLastCalledWith(1);
    fireEvent.pointerMove(stepped.svg, { clientY: 40 });
    expect(stepped.onChange).toHaveBeenLastCalledWith(6);
  });

  it.each([
    ["a plain wheel step", {}, {}, 5.1],
    ["a fine step with Shift", {}, { shiftKey: true }, 5.02],
    ["a whole step with steps", { min: 0, max: 20, value: 10, steps: 20 }, {}, 11],
  ])("wheel: %s", (_, props, event, expected) => {
    const { svg, onChange, onEnd } = knob({ value: 5, min: 0, max: 10, ...props });
    fireEvent.wheel(svg, { deltaY: -3, ...event });
    expect(onChange.mock.calls[0]?.[0]).toBeCloseTo(expected, 6);
    expect(onEnd).toHaveBeenCalledTimes(1);
  });

  it("gives the default on a double-click and ignores input when disabled", () => {
    const on = knob({ value: 0.3, min: 0, max: 1, defaultValue: 0.7 });
    fireEvent.doubleClick(on.svg);
    expect(on.onChange).toHaveBeenCalledWith(0.7);
    expect(on.onEnd).toHaveBeenCalled();
    on.unmount();
    const off = knob({ value: 0.3, min: 0, max: 1, defaultValue: 0.7, disabled: true });
    expect(off.container.querySelector(".knob.disabled")).not.toBeNull();
    fireEvent.doubleClick(off.svg);
    fireEvent.wheel(off.svg, { deltaY: 1 });
    fireEvent.pointerDown(off.svg, { button: 0, clientY: 100 });
    fireEvent.pointerMove(off.svg, { clientY: 0 });
    expect(off.onChange).not.toHaveBeenCalled();
  });
});

describe("a followed value", () => {
  /** A knob whose parent hands it values through `follow` and is never drawn again. */
  function followed(props: Partial<Parameters<typeof Knob>[0]> = {}) {
    let show: Parameters<KnobFollow>[0] = () => undefined;
    const follow: KnobFollow = (s) => {
      show = s;
      return () => undefined;
    };
    const view = knob({ value: 0, min: -1, max: 1, display: "0.00", follow, ...props });
    return { ...view, show: (value: number, text: string) => act(() => show(value, text)) };
  }

  it("moves the dial and its text as a drawing at that value would", () => {
    const { container, show } = followed();
    expect(container.querySelector(".k-arc")).toBeNull();
    for (const [value, text] of [
      [0.5, "0.50"],
      [-0.25, "-0.25"],
      [0, "0.00"],
      [1, "1.00"],
    ] as const) {
      show(value, text);
      const drawn = knob({ value, min: -1, max: 1, display: text });
      expect(container.innerHTML).toBe(drawn.container.innerHTML);
      drawn.unmount();
    }
  });

  it("steps, and starts a drag, from the value shown", () => {
    const { svg, show, onChange } = followed({ value: 0.5, display: "0.50" });
    show(0.8, "0.80");
    fireEvent.keyDown(svg, { key: "ArrowUp" });
    expect(onChange).toHaveBeenLastCalledWith(expect.closeTo(0.82, 6));
    fireEvent.pointerDown(svg, { button: 0, clientY: 500, pointerId: 1 });
    fireEvent.pointerMove(svg, { clientY: 491 });
    // 9 px of 180 are 5 % of the travel: from 0.9 to 0.95 of it.
    expect(onChange).toHaveBeenLastCalledWith(expect.closeTo(0.9, 6));
  });
});

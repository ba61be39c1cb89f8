// What a cable draws besides its line: the circles that pick up its ends only
// while it is hovered or selected, and the path its moving dots run along only
// once the preview has played.
import { act, cleanup, fireEvent } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Project } from "../../model/types";
import { GAIN_MODULES, openCanvas, titlesMeasureForty } from "./testing";

const PROJECT: Project = {
  graph: {
    nodes: [
      { id: "a", type: "gain" },
      { id: "b", type: "gain" },
      { id: "c", type: "gain" },
    ],
    connections: ["a -> b", "b -> c"],
  },
  editor: { positions: { a: [0, 0], b: [300, 100], c: [600, 0] } },
};

const cable = (text: string) =>
  document.querySelector(`.react-flow__edge[data-id="${text}"]`) as Element;
const ends = (text: string) => cable(text).querySelectorAll(".react-flow__edgeupdater").length;

beforeAll(titlesMeasureForty);
afterEach(() => {
  cleanup();
  document.documentElement.classList.remove("playing");
});

describe("a cable's ends", () => {
  it("can be picked up while the cable is hovered, and only that cable's", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
    await act(async () => {
      fireEvent.mouseEnter(cable("a -> b"));
    });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([2, 0]);
    await act(async () => {
      fireEvent.mouseLeave(cable("a -> b"));
    });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 0]);
  });

  it("can be picked up while the cable is selected", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    await act(async () => {
      fireEvent.click(cable("b -> c"));
    });
    expect([ends("a -> b"), ends("b -> c")]).toEqual([0, 2]);
  });
});

describe("the moving dots", () => {
  const dots = () => document.querySelectorAll(".react-flow__edge .flow").length;

  it("have no path until the preview plays, then keep it after it stops", async () => {
    await openCanvas(PROJECT, GAIN_MODULES);
    expect(dots()).toBe(0);
    await act(async () => {
      document.documentElement.classList.add("playing");
    });
    expect(dots()).toBe(2);
    await act(async () => {
      document.documentElement.classList.remove("playing");
    });
    expect(dots()).toBe(2);
  });

  it("have their path from the start on a canvas opened while the preview plays", async () => {
    document.documentElement.classList.add("playing");
    await openCanvas(PROJECT, GAIN_MODULES);
    expect(dots()).toBe(2);
  });
});

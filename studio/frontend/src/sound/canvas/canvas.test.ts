import { describe, expect, it } from "vitest";
import type { ModuleDescriptor, Project } from "../../model/types";
import { blockPorts, cableHandles, connectionText, hiddenBlocks, modulationLines } from "./items";
import {
  cableLanes,
  cableRoute,
  cableUnderBlock,
  cornerDots,
  removeButtonPoint,
  roundedPath,
  type Point,
} from "./cables/route";

const p = (x: number, y: number): Point => ({ x, y });

describe("cableRoute", () => {
  it("runs a left-going cable 66 below the lower port, through the middle when far apart", () => {
    const near = cableRoute(p(300, 100), p(0, 160));
    expect(near.points.map((q) => q.y)).toEqual([100, 100, 226, 226, 160, 160]);
    expect(near.points.map((q) => q.x)).toEqual([300, 322, 322, -22, -22, 0]);
    expect(near.grip).toEqual({ x: 150, y: 226, axis: "y" });
    expect(near.lane).toBe("y226");
    const far = cableRoute(p(300, 100), p(0, 171));
    expect(far.points[2]?.y).toBe(135.5);
  });

  it("goes straight when level, and through a vertical run otherwise", () => {
    expect(cableRoute(p(0, 10), p(200, 10.4))).toEqual({ points: [p(0, 10), p(200, 10.4)] });
    const step = cableRoute(p(0, 0), p(200, 100), null, 11);
    expect(step.points).toEqual([p(0, 0), p(111, 0), p(111, 100), p(200, 100)]);
    expect(step.lane).toBe("x100");
    // A run is kept 11 inside the ports, however far the lane or the bend goes.
    expect(cableRoute(p(0, 0), p(50, 100), { x: 400 }).points[1]).toEqual(p(39, 0));
  });

  it("follows a stored bend and gives it no lane", () => {
    const bent = cableRoute(p(300, 100), p(0, 160), { y: 400 });
    expect(bent.points[2]).toEqual(p(322, 400));
    expect(bent.lane).toBeUndefined();
    expect(cableRoute(p(0, 0), p(200, 100), { x: 60 }).lane).toBeUndefined();
  });
});

describe("cableLanes", () => {
  const cable = (id: string, s: Point, t: Point) => ({ id, s, t, lane: cableRoute(s, t).lane });

  it("spreads cables of one automatic route 11 apart around it", () => {
    const two = cableLanes([cable("a", p(0, 0), p(200, 100)), cable("b", p(0, 20), p(200, 80))]);
    expect([two.get("b"), two.get("a")]).toEqual([-5.5, 5.5]);
    const three = cableLanes([
      cable("a", p(300, 0), p(0, 10)),
      cable("b", p(310, 0), p(0, 10)),
      cable("c", p(320, 0), p(0, 10)),
    ]);
    expect([three.get("a"), three.get("b"), three.get("c")]).toEqual([-11, 0, 11]);
  });

  it("leaves a cable with a stored bend, and one on its own, where they are", () => {
    const lanes = cableLanes([
      { id: "bent", s: p(0, 0), t: p(200, 100), lane: undefined },
      cable("alone", p(0, 0), p(200, 100)),
    ]);
    expect(lanes.get("bent")).toBeUndefined();
    expect(lanes.get("alone")).toBe(0);
  });
});

describe("roundedPath", () => {
  it("rounds corners by at most 10 and half the shorter segment, not below 0.5", () => {
    expect(roundedPath([p(0, 0), p(100, 0), p(100, 100)])).toBe(
      "M0,0 L90,0 Q100,0 100,10 L100,100",
    );
    expect(roundedPath([p(0, 0), p(8, 0), p(8, 100)])).toBe("M0,0 L4,0 Q8,0 8,4 L8,100");
    expect(roundedPath([p(0, 0), p(0.8, 0), p(0.8, 100)])).toBe("M0,0 L0.8,0 L0.8,100");
  });
});

describe("cornerDots", () => {
  it("draws a full dot at each inner corner and none at the ends", () => {
    expect(cornerDots([p(0, 0), p(100, 0), p(100, 50), p(200, 50)], 2.5)).toBe(
      "M97.5,0 a2.5,2.5 0 1,0 5,0 a2.5,2.5 0 1,0 -5,0 M97.5,50 a2.5,2.5 0 1,0 5,0 a2.5,2.5 0 1,0 -5,0",
    );
    expect(cornerDots([p(0, 0), p(100, 0)], 2.5)).toBe("");
  });
});

describe("removeButtonPoint", () => {
  it("sits on the longest segment, or the next one when the grip is there", () => {
    const route = cableRoute(p(0, 0), p(200, 300));
    expect(removeButtonPoint(route.points)).toEqual(p(100, 150));
    expect(removeButtonPoint(route.points, route.grip)).toEqual(p(50, 0));
    expect(removeButtonPoint([p(0, 0), p(80, 0)], undefined)).toEqual(p(40, 0));
  });
});

describe("cableUnderBlock", () => {
  const cables = [
    { id: "far", from: "a", to: "b", points: [p(0, 40), p(400, 40)] },
    { id: "near", from: "c", to: "d", points: [p(0, 10), p(400, 10)] },
    { id: "own", from: "x", to: "e", points: [p(0, 0), p(400, 0)] },
  ];

  it("picks the nearest cable within 36 that does not touch the block", () => {
    expect(cableUnderBlock("x", p(200, 0), cables)).toBe("near");
    expect(cableUnderBlock("x", p(200, 70), cables)).toBe("far");
    expect(cableUnderBlock("x", p(200, 77), cables)).toBeNull();
    expect(cableUnderBlock("x", p(460, 10), cables)).toBeNull();
  });
});

const DESCRIPTORS: ModuleDescriptor[] = [
  { type: "compressor", inputs: ["in", "sc"], outputs: [], params: [] },
  { type: "split", inputs: ["in"], outputs: ["low", "mid", "high"], params: [] },
  { type: "synth", inputs: [], outputs: [], instrument: true, params: [] },
  {
    type: "modulator",
    inputs: [],
    outputs: [],
    modulator: true,
    params: [{ name: "kind", default: 0, choices: ["lfo", "follower", "steps"] }],
  },
];
const types: Record<string, string> = {
  in: "input",
  out: "output",
  comp: "compressor",
  split: "split",
  sc: "sidechain",
};
const typeOf = (id: string) => types[id];

describe("connections made by dragging", () => {
  it.each([
    [{ source: "in", sourceHandle: "out", target: "comp", targetHandle: "sc" }, "in -> comp.sc"],
    [{ source: "in", sourceHandle: "out", target: "comp", targetHandle: "in" }, "in -> comp"],
    [
      { source: "split", sourceHandle: "mid", target: "out", targetHandle: "in" },
      "split.mid -> out",
    ],
    [{ source: "sc", sourceHandle: "out", target: "comp", targetHandle: "sc" }, "sc -> comp.sc"],
  ])("%o gives %s", (connection, text) => {
    expect(connectionText(connection, typeOf, DESCRIPTORS)).toBe(text);
  });

  it("finds the handles of a stored cable", () => {
    expect(cableHandles("split.low -> comp", typeOf, DESCRIPTORS)).toEqual({
      sourceHandle: "low",
      targetHandle: "in",
    });
    expect(cableHandles("in -> out", typeOf, DESCRIPTORS)).toEqual({
      sourceHandle: "out",
      targetHandle: "in",
    });
  });
});

describe("blocks", () => {
  it.each([
    [{ type: "input" }, [], true, false],
    [{ type: "sidechain" }, [], true, false],
    [{ type: "output" }, ["in"], false, false],
    [{ type: "modulator" }, [], false, true],
    [{ type: "modulator", params: { kind: "follower" } }, ["in"], false, true],
    [{ type: "modulator", params: { kind: 1 } }, ["in"], false, true],
    [{ type: "compressor" }, ["in", "sc"], true, false],
    [{ type: "unknown" }, ["in"], true, false],
  ])("%o has inputs %o", (node, inputs, sendsAudio, modulator) => {
    expect(blockPorts(node, DESCRIPTORS)).toMatchObject({ inputs, sendsAudio, modulator });
  });

  it("hides an instrument project's input while no cable leaves it", () => {
    const project: Project = {
      graph: {
        nodes: [
          { id: "in", type: "input" },
          { id: "s", type: "synth" },
        ],
        connections: [],
      },
    };
    expect([...hiddenBlocks(project, DESCRIPTORS)]).toEqual(["in"]);
    project.graph.connections = ["in -> s"];
    expect([...hiddenBlocks(project, DESCRIPTORS)]).toEqual([]);
    expect([...hiddenBlocks({ graph: { nodes: [{ id: "in", type: "input" }] } }, [])]).toEqual([]);
  });

  it("draws one modulation line per modulator and block, through controls too", () => {
    const project: Project = {
      graph: { nodes: ["lfo", "a", "b"].map((id) => ({ id, type: "gain" })) },
      parameters: [{ id: "both", targets: [{ node: "a" }, { node: "b" }, { node: "gone" }] }],
      modulations: [
        { source: "lfo", target: "a.gain" },
        { source: "lfo", target: "both" },
        { source: "lfo", target: "lfo.rate" },
      ],
    };
    expect(modulationLines(project).map((line) => line.id)).toEqual(["mod:lfo:a", "mod:lfo:b"]);
  });
});

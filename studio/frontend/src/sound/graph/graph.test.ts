import { describe, expect, it } from "vitest";
import type { ModuleDescriptor, Project } from "../../model/types";
import {
  addEffect,
  addSideBlock,
  addSource,
  chainNeighbour,
  dedupeConnections,
  deleteSelection,
  downstreamOf,
  insertOnCable,
  moveInChain,
  pruneModulations,
  removeBlock,
  tidyUp,
  wouldLoop,
} from "./index";

const descriptor = (type: string, more: Partial<ModuleDescriptor> = {}): ModuleDescriptor => ({
  type,
  inputs: ["in"],
  outputs: [],
  params: [],
  ...more,
});

const DESCRIPTORS = [
  descriptor("synth", { inputs: [], instrument: true }),
  descriptor("gain"),
  descriptor("delay"),
  descriptor("reverb"),
  descriptor("compressor", { inputs: ["in", "sc"] }),
  descriptor("split", { outputs: ["low", "mid", "high"] }),
  descriptor("modulator", { modulator: true, inputs: [] }),
];

/** A project from "id:type" blocks, cable texts and optional positions. */
function graph(blocks: string, connections: string[], more: Record<string, unknown> = {}): Project {
  return {
    graph: {
      nodes: blocks.split(" ").map((entry) => {
        const [id, type] = entry.split(":");
        return { id, type: type ?? id };
      }),
      connections,
    },
    ...more,
  };
}

const ids = (project: Project) => project.graph.nodes.map((n: { id: string }) => n.id);

describe("queries", () => {
  it("dedupes equal cables and drops cables from a block to itself", () => {
    expect(
      dedupeConnections([
        { from: "a", to: "b", port: "" },
        { from: "a", to: "a", port: "" },
        { from: "a", to: "b", port: "" },
        { from: "a", to: "b", port: "sc" },
      ]),
    ).toEqual([
      { from: "a", to: "b", port: "" },
      { from: "a", to: "b", port: "sc" },
    ]);
  });

  it("follows cables downstream and refuses loops", () => {
    const p = graph("in:input a:gain b:gain out:output", ["in -> a", "a -> b", "b -> out"]);
    expect([...downstreamOf(p, "a")].sort()).toEqual(["a", "b", "out"]);
    expect(wouldLoop(p, "b", "a")).toBe(true);
    expect(wouldLoop(p, "a", "a")).toBe(true);
    expect(wouldLoop(p, "a", "b")).toBe(false);
  });
});

describe("addSource", () => {
  it("puts a second synth beside the first, 110 lower, with the same destinations", () => {
    const p = graph("in:input synth:synth comp:compressor out:output", [
      "synth -> comp.sc",
      "synth -> out",
    ]);
    p.editor = { kind: "instrument", positions: { synth: [40, 20] } };
    const id = addSource(p, "synth", DESCRIPTORS);
    expect(id).toBe("synth2");
    expect(p.graph.connections).toEqual([
      "synth -> comp.sc",
      "synth -> out",
      "synth2 -> comp.sc",
      "synth2 -> out",
    ]);
    expect(ids(p)).toEqual(["in", "synth2", "synth", "comp", "out"]);
    expect(p.editor.positions.synth2).toEqual([40, 130]);
  });

  it("takes the input's place in an effect chain", () => {
    const p = graph("in:input gain out:output", ["in -> gain", "gain -> out"]);
    p.editor = { positions: { in: [0, 0], gain: [230, 0] } };
    addSource(p, "synth", DESCRIPTORS);
    expect(p.graph.connections).toEqual(["gain -> out", "synth -> gain"]);
    expect(p.editor.positions.synth).toEqual([0, 0]);
  });

  it("without cables feeds the chain's first block, else the output", () => {
    const p = graph("in:input gain out:output", ["gain -> out"]);
    addSource(p, "synth", DESCRIPTORS);
    expect(p.graph.connections).toEqual(["gain -> out", "synth -> gain"]);
    const bare = graph("in:input out:output", []);
    addSource(bare, "synth", DESCRIPTORS);
    expect(bare.graph.connections).toEqual(["synth -> out"]);
  });
});

describe("addEffect", () => {
  it.each([
    ["nothing selected", ["in -> out"], null, false, ["in -> gain", "gain -> out"]],
    ["no cable into the output", [], null, false, ["in -> gain", "gain -> out"]],
    ["an instrument project without a cable into the output", [], null, true, ["gain -> out"]],
    ["the output selected", ["in -> out"], "out", false, ["in -> gain", "gain -> out"]],
  ])("adds a gain with %s", (_, connections, selected, instrument, expected) => {
    const p = graph("in:input out:output", connections);
    expect(addEffect(p, "gain", selected, instrument, [])).toBe("gain");
    expect(p.graph.connections).toEqual(expected);
    expect(ids(p)).toEqual(["in", "gain", "out"]);
  });

  it("sends every output of a split to the selected block's receivers", () => {
    const p = graph("in:input out:output", ["in -> out"]);
    addEffect(p, "split", "in", false, ["low", "mid", "high"]);
    expect(p.graph.connections).toEqual([
      "in -> split",
      "split.low -> out",
      "split.mid -> out",
      "split.high -> out",
    ]);
  });

  it("goes after the selected block and pushes what follows to the right", () => {
    const p = graph("in:input a:gain b:delay out:output", ["in -> a", "a -> b.x", "b -> out"]);
    p.editor = { positions: { in: [0, 0], a: [230, 0], b: [460, 0], out: [690, 0] } };
    addEffect(p, "reverb", "a", false, []);
    expect(p.graph.connections).toEqual(["in -> a", "b -> out", "a -> reverb", "reverb -> b.x"]);
    expect(p.editor.positions).toEqual({
      in: [0, 0],
      a: [230, 0],
      reverb: [460, 0],
      b: [690, 0],
      out: [920, 0],
    });
  });
});

describe("addSideBlock", () => {
  it("places a modulator under the block near it, stepping past taken places", () => {
    const p = graph("in:input gain out:output", ["in -> gain", "gain -> out"]);
    p.editor = { positions: { in: [0, 0], gain: [200, 0], other: [250, 150] } };
    expect(addSideBlock(p, "modulator", "gain")).toBe("lfo");
    expect(p.editor.positions.lfo).toEqual([200, 220]);
    expect(p.graph.connections).toEqual(["in -> gain", "gain -> out"]);
    expect(ids(p)).toEqual(["in", "gain", "lfo", "out"]);
    expect(addSideBlock(p, "sidechain", null)).toBe("sidechain");
    expect(p.editor.positions.sidechain).toEqual([0, 132]);
  });
});

describe("removeBlock", () => {
  it("lets the input take over from the only synth", () => {
    const p = graph("in:input synth reverb out:output", ["synth -> reverb", "reverb -> out"]);
    removeBlock(p, "synth", DESCRIPTORS);
    expect(p.graph.connections).toEqual(["reverb -> out", "in -> reverb"]);
  });

  it("joins both sides of a Blend, stored in either form, to what it fed", () => {
    const p = graph("in:input level:gain blend:mix width out:output", [
      "in -> level",
      "in -> blend.dry",
      "level -> blend.wet",
      { from: "blend", to: "width" } as unknown as string,
      "width -> out",
    ]);
    removeBlock(p, "blend", DESCRIPTORS);
    expect(p.graph.connections).toEqual([
      "in -> level",
      "width -> out",
      "in -> width",
      "level -> width",
    ]);
  });

  it("joins the chain and drops the sidechain cable of a compressor", () => {
    const p = graph("in:input sc:sidechain comp:compressor out:output", [
      "in -> comp",
      "comp -> out",
      "sc -> comp.sc",
    ]);
    removeBlock(p, "comp", DESCRIPTORS);
    expect(p.graph.connections).toEqual(["in -> out"]);
    expect(ids(p)).toEqual(["in", "sc", "out"]);
  });

  it("takes the block's control targets, modulations and position with it", () => {
    const p = graph("in:input lfo:modulator gain out:output", ["in -> gain", "gain -> out"], {
      parameters: [
        {
          id: "level",
          targets: [
            { node: "gain", param: "gain" },
            { node: "out", param: "x" },
          ],
        },
      ],
      modulations: [
        { source: "lfo", target: "gain.gain", amount: 0.5 },
        { source: "lfo", target: "level", amount: 0.5 },
      ],
      editor: { positions: { gain: [1, 2], in: [0, 0] } },
    });
    removeBlock(p, "gain", DESCRIPTORS);
    expect(p.parameters).toEqual([{ id: "level", targets: [{ node: "out", param: "x" }] }]);
    expect(p.modulations).toEqual([{ source: "lfo", target: "level", amount: 0.5 }]);
    expect(p.editor.positions).toEqual({ in: [0, 0] });
    removeBlock(p, "lfo", DESCRIPTORS);
    expect(p.modulations).toBeUndefined();
  });

  it("prunes modulations of missing sources, blocks and controls", () => {
    const p = graph("lfo:modulator gain", [], {
      parameters: [{ id: "level" }],
      modulations: [
        { source: "gone", target: "level", amount: 1 },
        { source: "lfo", target: "gone.gain", amount: 1 },
        { source: "lfo", target: "nothere", amount: 1 },
        { source: "lfo", target: "gain.gain", amount: 1 },
      ],
    });
    pruneModulations(p);
    expect(p.modulations).toEqual([{ source: "lfo", target: "gain.gain", amount: 1 }]);
  });
});

describe("deleteSelection", () => {
  it("joins the neighbours of a block deleted by key, whose cables came reported first", () => {
    const p = graph("in:input a:gain b:gain out:output", ["in -> a", "a -> b", "b -> out"]);
    deleteSelection(p, ["in -> a", "a -> b"], ["a"], DESCRIPTORS);
    expect(p.graph.connections).toEqual(["b -> out", "in -> b"]);
  });

  it("removes a lone cable, and never the graph's ends", () => {
    const p = graph("in:input a:gain out:output", ["in -> a", "a -> out"]);
    deleteSelection(p, ["a -> out"], ["out"], DESCRIPTORS);
    expect(p.graph.connections).toEqual(["in -> a"]);
    expect(ids(p)).toEqual(["in", "a", "out"]);
  });
});

describe("insertOnCable", () => {
  it("splices the block into the cable", () => {
    const p = graph("in:input a:gain d:delay out:output", ["in -> a", "a -> out", "d -> out"]);
    expect(insertOnCable(p, "d", "a -> out")).toBe(true);
    expect(p.graph.connections).toEqual(["in -> a", "a -> d", "d -> out"]);
  });

  it("answers false for the block's own cable", () => {
    const p = graph("in:input a:gain out:output", ["in -> a", "a -> out"]);
    expect(insertOnCable(p, "a", "a -> out")).toBe(false);
    expect(insertOnCable(p, "a", "in -> a")).toBe(false);
    expect(p.graph.connections).toEqual(["in -> a", "a -> out"]);
  });
});

describe("moveInChain", () => {
  const chain = () => {
    const p = graph("in:input a:gain b:delay out:output", ["in -> a", "a -> b", "b -> out"]);
    p.editor = { positions: { a: [230, 0], b: [460, 0] } };
    return p;
  };

  it("swaps a block with its neighbour, and their places", () => {
    const p = chain();
    expect(chainNeighbour(p, "b", -1)).toBe("a");
    expect(moveInChain(p, "b", -1)).toBe(true);
    expect(p.graph.connections).toEqual(["in -> b", "b -> a", "a -> out"]);
    expect(p.editor.positions).toEqual({ a: [460, 0], b: [230, 0] });
  });

  it("refuses next to an end or through a named port", () => {
    const p = chain();
    expect(chainNeighbour(p, "a", -1)).toBeNull();
    expect(moveInChain(p, "b", 1)).toBe(false);
    const named = graph("in:input a:gain c:compressor out:output", [
      "in -> a",
      "a -> c.sc",
      "c -> out",
    ]);
    expect(moveInChain(named, "a", 1)).toBe(false);
    expect(named.graph.connections).toEqual(["in -> a", "a -> c.sc", "c -> out"]);
  });
});

describe("tidyUp", () => {
  it("folds 13 columns into bands of 5, 5 and 3 on the 22 grid and forgets hand-made routes", () => {
    const middle = Array.from({ length: 11 }, (_, i) => `b${i}`);
    const blocks = middle.map((id) => `${id}:gain`);
    const chain = ["in", ...middle, "out"];

    const p = graph(
      `in:input ${blocks.join(" ")} out:output`,
      chain.slice(1).map((to, i) => `${chain[i]} -> ${to}`),
      { editor: { cables: { "in -> b0": { y: 40 } } } },
    );
    tidyUp(p);
    expect(p.editor.cables).toBeUndefined();
    const xs = chain.map((id) => p.editor.positions[id][0]);
    const ys = chain.map((id) => p.editor.positions[id][1]);
    expect(xs).toEqual([0, 264, 528, 792, 1056, 0, 264, 528, 792, 1056, 0, 264, 528]);
    expect(xs.map((x) => x % 22)).toEqual(xs.map(() => 0));
    expect(new Set(ys.slice(0, 5))).toEqual(new Set([0]));
    expect(new Set(ys.slice(5, 10))).toEqual(new Set([242]));
    expect(new Set(ys.slice(10))).toEqual(new Set([484]));
  });

  it("stacks a column around its centre and orders rows after their sources", () => {
    const p = graph("in:input a:gain b:gain x:gain y:gain lfo:modulator out:output", [
      "in -> a",
      "in -> b",
      "b -> x",
      "a -> y",
      "x -> out",
      "y -> out",
    ]);
    tidyUp(p);
    const at = p.editor.positions;
    expect(at.in).toEqual([0, 0]);
    // The modulator has no depth and joins column 1 below a and b.
    expect([at.a, at.b, at.lfo]).toEqual([
      [264, -132],
      [264, 0],
      [264, 132],
    ]);
    expect([at.y, at.x]).toEqual([
      [528, -66],
      [528, 66],
    ]);
    expect(at.out).toEqual([792, 0]);
  });
});

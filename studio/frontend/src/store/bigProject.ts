// A large project for measuring the store: 200 blocks, 128 controls, 300
// interface layers and 50 KB of DSP code.
import type { Project } from "../model/types";

export function bigProject(): Project {
  const nodes: Project[] = [{ id: "in", type: "input" }];
  for (let n = 0; n < 198; n++)
    nodes.push({
      id: `b${n}`,
      type: n === 0 ? "dsp" : "filter",
      params: Object.fromEntries(Array.from({ length: 12 }, (_, k) => [`p${k}`, k / 12])),
      ...(n === 0 ? { data: { code: "x = x * 0.5; // gain\n".repeat(2500) } } : {}),
    });
  nodes.push({ id: "out", type: "output" });
  const connections = nodes.slice(1).map((node, n) => `${nodes[n]?.id} -> ${node.id}`);
  const parameters = Array.from({ length: 128 }, (_, n) => ({
    id: `c${n}`,
    name: `Control ${n}`,
    min: 0,
    max: 1,
    default: 0.5,
    targets: [{ node: `b${n}`, param: "p0" }],
  }));
  const layers = Array.from({ length: 30 }, (_, g) => ({
    type: "group",
    name: `Row ${g}`,
    x: 0,
    y: g * 40,
    children: Array.from({ length: 9 }, (_, k) => ({
      type: "knob",
      param: `c${(g * 9 + k) % 128}`,
      x: k * 50,
      y: 0,
      w: 40,
      h: 40,
    })),
  }));
  return {
    product: { name: "Big" },
    graph: { nodes, connections },
    parameters,
    presets: Array.from({ length: 20 }, (_, n) => ({
      name: `P${n}`,
      values: Object.fromEntries(parameters.map((c) => [c.id, n / 20])),
    })),
    gui: { size: [900, 1300], layers },
    editor: {
      positions: Object.fromEntries(nodes.map((node, n) => [node.id, [n * 230, 0]])),
    },
  };
}

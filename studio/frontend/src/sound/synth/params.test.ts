import { describe, expect, it } from "vitest";
import { nodesOf, type Project } from "../../model/types";
import { chainProject, MODULES, studioWith } from "../inspector/testing";
import { synthFixture } from "./fixture";
import { SynthParams } from "./params";

describe("SynthParams", () => {
  it("tells each listener of a change to its own settings only, whoever read them first", async () => {
    const h = await studioWith(chainProject([["s1", "synth", { "osc1.level": 0.5 }]]), [
      ...MODULES,
      synthFixture(),
    ]);
    const params = new SynthParams(h.store, "s1");
    const told: string[] = [];
    const stops = [["osc1.level"], ["osc2.level", "fm.2to1"], ["label"]].map((names) =>
      params.subscribe(names, () => told.push(names[0] as string)),
    );
    const block = (project: Project) => nodesOf(project).find((node) => node?.id === "s1");
    const set = (name: string, value: unknown) =>
      h.store.getState().edit((project) => {
        block(project).params[name] = value;
      });

    set("osc1.level", 0.25);
    expect(told).toEqual(["osc1.level"]);
    expect(params.params?.["osc1.level"]).toBe(0.25);
    // Read in between (as a drawing does) before the listeners hear of it.
    h.store.subscribe(() => void params.params);
    set("fm.2to1", 0.3);
    set("fm.2to1", 0.3);
    expect(told).toEqual(["osc1.level", "osc2.level"]);
    h.store.getState().edit((project) => {
      block(project).label = "Lead";
    });
    expect(told).toEqual(["osc1.level", "osc2.level"]);

    // The block taken away: its settings read as unset.
    h.store.getState().edit((project) => {
      project.graph.nodes = nodesOf(project).filter((node) => node?.id !== "s1");
    });
    expect(told).toEqual(["osc1.level", "osc2.level", "osc1.level", "osc2.level"]);
    expect(params.params).toBeUndefined();
    stops.forEach((stop) => stop());
    h.store.getState().edit((project) => {
      project.graph.nodes.push({ id: "s1", type: "synth", params: { "osc1.level": 1 } });
    });
    expect(told).toHaveLength(4);
    expect(params.params?.["osc1.level"]).toBe(1);
  });
});

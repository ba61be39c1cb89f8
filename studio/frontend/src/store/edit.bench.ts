// The cost of one coalesced edit on a large project, as a knob drag at 60 Hz
// makes them, and the heap that a full history of it holds
// (`NODE_OPTIONS=--expose-gc npx vitest bench --run`).
import { bench, describe } from "vitest";
import { BackendApi } from "../bridge/api";
import { FakeShell } from "../bridge/shell";
import { bigProject } from "./bigProject";
import { createStudioStore } from "./studio";
import { answerBasics } from "./testing";

async function openedBig() {
  const shell = new FakeShell();
  answerBasics(shell, bigProject());
  const store = createStudioStore(new BackendApi(shell));
  await store.getState().open("/p/big");
  return store;
}

describe("edit on 200 blocks, 128 controls, 300 layers, 50 KB of code", async () => {
  const store = await openedBig();
  let n = 0;
  bench("coalesced block setting edit", () => {
    n += 1;
    store.getState().edit(
      (p) => {
        p.graph.nodes[5].params.p3 = (n % 100) / 100;
      },
      { coalesce: "b5.p3", live: true },
    );
  });
  bench("plain edit, a new history step each time", () => {
    n += 1;
    store.getState().edit((p) => {
      p.parameters[3].default = (n % 100) / 100;
    });
  });
});

describe("200 history steps on the same project", async () => {
  const gc = (globalThis as { gc?: () => void }).gc;
  const heapMiB = () => {
    gc?.();
    return process.memoryUsage().heapUsed / 2 ** 20;
  };
  const store = await openedBig();
  const before = heapMiB();
  for (let n = 0; n < 200; n += 1)
    store.getState().edit((p) => {
      p.parameters[n % 100].default = n / 200;
    });
  console.log(
    `200 history steps hold ${(heapMiB() - before).toFixed(1)} MiB more heap` +
      (gc ? "" : " (without --expose-gc: garbage included)"),
  );
  bench("undo and redo across the full history", () => {
    store.getState().undo();
    store.getState().redo();
  });
});

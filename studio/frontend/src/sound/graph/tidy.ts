// "Tidy up": the blocks laid out in columns by their depth along the chain,
// rows ordered to follow their sources, long chains folded into bands.
import { isObject, nodesOf, type Project } from "../../model/types";
import { linksOf, nodeOfType, positionsOf } from "./links";

const COLUMN = 264;
const ROW = 132;
const BAND_GAP = 110;
const GRID = 22;
const MAX_COLUMNS = 6;
const PASSES = 4;

const snap = (value: number) => Math.round(value / GRID) * GRID || 0;

/** Each block's depth: the input at 0, every cable one further, the output last. */
function depths(project: Project): Map<string, number> {
  const nodes = nodesOf(project);
  const inputId = nodeOfType(project, "input")?.id;
  const outputId = nodeOfType(project, "output")?.id;
  const links = linksOf(project);
  const depth = new Map<string, number>();
  if (inputId !== undefined) depth.set(inputId, 0);
  for (let round = 0; round < nodes.length; round++)
    for (const link of links) {
      const from = depth.get(link.from);
      if (from === undefined || link.to === inputId) continue;
      depth.set(link.to, Math.max(depth.get(link.to) ?? 0, from + 1));
    }
  let deepest = 0;
  for (const [id, d] of depth) if (id !== outputId) deepest = Math.max(deepest, d);
  if (outputId !== undefined) depth.set(outputId, deepest + 1);
  for (const node of nodes) if (!depth.has(node?.id)) depth.set(node?.id, 1);
  return depth;
}

export function tidyUp(project: Project, maxColumns = MAX_COLUMNS): void {
  const depth = depths(project);
  const count = Math.max(0, ...depth.values()) + 1;
  const columns: string[][] = Array.from({ length: count }, () => []);
  for (const node of nodesOf(project)) columns[depth.get(node?.id) ?? 1]?.push(node.id);
  const links = linksOf(project);
  const row = new Map<string, number>();
  const renumber = (column: string[]) => column.forEach((id, index) => row.set(id, index));
  columns.forEach(renumber);
  const centred = (id: string) =>
    (row.get(id) ?? 0) - ((columns[depth.get(id) ?? 0]?.length ?? 1) - 1) / 2;
  for (let pass = 0; pass < PASSES; pass++)
    for (let c = 1; c < count; c++) {
      const column = columns[c] as string[];
      const weight = new Map<string, number>();
      for (const id of column) {
        const feeds = links.filter(
          (link) => link.to === id && (depth.get(link.from) ?? Infinity) < c,
        );
        weight.set(
          id,
          feeds.length === 0
            ? 0
            : feeds.reduce((sum, link) => sum + centred(link.from), 0) / feeds.length,
        );
      }
      column.sort((a, b) => (weight.get(a) ?? 0) - (weight.get(b) ?? 0));
      renumber(column);
    }
  const bands = Math.ceil(count / maxColumns);
  const perBand = Math.ceil(count / bands);
  if (isObject(project.editor)) delete project.editor.cables;
  const positions = positionsOf(project);
  let top = 0;
  for (let band = 0; band < bands; band++) {
    const inBand = columns.slice(band * perBand, (band + 1) * perBand);
    const height = Math.max(1, ...inBand.map((column) => column.length));
    inBand.forEach((column, k) =>
      column.forEach((id, r) => {
        positions[id] = [snap(k * COLUMN), snap(top + (r - (column.length - 1) / 2) * ROW)];
      }),
    );
    top += height * ROW + BAND_GAP;
  }
}

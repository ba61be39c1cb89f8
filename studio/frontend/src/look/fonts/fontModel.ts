// The font picker's rules: the catalogue's rows, the variant a family is
// previewed with, the labels of variants and the style sheet that draws a
// family's name in its own typeface.
import { isObject } from "../../model/types";

export interface Family {
  family: string;
  category: string;
  variants: string[];
  popularity: number;
}

export interface FontRef {
  name: string;
  path: string;
}

export const FONT_CATEGORIES = ["Sans Serif", "Serif", "Display", "Handwriting", "Monospace"];

export const ROW_HEIGHT = 30;
export const ROWS_DRAWN = 24;
export const ROWS_ABOVE = 5;

export type Row =
  { kind: "default" } | { kind: "project"; name: string } | { kind: "family"; family: Family };

export const readFamilies = (list: unknown[]): Family[] =>
  list.filter(
    (f): f is Family => isObject(f) && typeof f.family === "string" && Array.isArray(f.variants),
  );

export function fontRows(
  catalogue: readonly Family[],
  projectFonts: readonly string[],
  search: string,
  category: string | null,
): Row[] {
  const text = search.trim().toLowerCase();
  const rows: Row[] = [];
  if (text === "" && category === null) {
    rows.push({ kind: "default" });
    for (const name of projectFonts) rows.push({ kind: "project", name });
  }
  for (const family of catalogue)
    if (
      family.family.toLowerCase().includes(text) &&
      (category === null || family.category === category)
    )
      rows.push({ kind: "family", family });
  return rows;
}

/** The current variant when the family has it, else "400", else its first. */
export function variantFor(family: Family, current: string): string {
  if (family.variants.includes(current)) return current;
  if (family.variants.includes("400")) return "400";
  return family.variants[0] ?? "400";
}

const WEIGHTS: Record<string, string> = {
  "100": "Thin",
  "200": "Extra light",
  "300": "Light",
  "400": "Regular",
  "500": "Medium",
  "600": "Semibold",
  "700": "Bold",
  "800": "Extra bold",
  "900": "Black",
};

/** English words of a variant ("700i" -> "Bold italic"); screens translate the parts. */
export function variantLabel(variant: string, translate: (text: string) => string = (t) => t) {
  const italic = variant.endsWith("i");
  const number = italic ? variant.slice(0, -1) : variant;
  const weight = WEIGHTS[number] ? translate(WEIGHTS[number]) : number;
  return italic ? `${weight} ${translate("italic")}` : weight;
}

/** The family part of a font name: without " italic" and a trailing weight. */
export const familyOfFont = (name: string) => name.replace(/ italic$/, "").replace(/ \d+$/, "");

/** The row a value highlights when the picker opens. */
export function rowOfValue(rows: readonly Row[], value: string | null): number {
  if (value === null) {
    const index = rows.findIndex((r) => r.kind === "default");
    return Math.max(0, index);
  }
  const project = rows.findIndex((r) => r.kind === "project" && r.name === value);
  if (project >= 0) return project;
  const family = familyOfFont(value);
  const found = rows.findIndex((r) => r.kind === "family" && r.family.family === family);
  return Math.max(0, found);
}

/** The style sheet of `family`'s own letters at the font service `base` (the back end's setting). */
export function styleSheetUrl(family: string, base: string): string {
  const name = encodeURIComponent(family);
  return `${base}/css2?family=${name.replaceAll("%20", "+")}&text=${name}&display=swap`;
}

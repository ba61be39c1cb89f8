// The open project as the page holds it: the parsed project.json. Its shape is
// checked by the back end's reader, so the page reads it loosely and guards
// every field it touches.
/* eslint-disable @typescript-eslint/no-explicit-any */
export type Json = any;
export type Project = Record<string, Json>;

export interface SettingDescriptor {
  name: string;
  unit?: string;
  min?: number;
  max?: number;
  default: number;
  choices?: string[];
  structural?: boolean;
}

export interface ModuleDescriptor {
  type: string;
  description?: string;
  instrument?: boolean;
  modulator?: boolean;
  inputs?: string[];
  outputs?: string[];
  meters?: string[];
  params: SettingDescriptor[];
}

export interface Control {
  id: string;
  name?: string;
  min?: number;
  max?: number;
  labels?: string[];
  taper?: string;
  visibleWhen?: { param: string; equals?: number };
  targets?: Json[];
  [key: string]: Json;
}

/** A deep copy of plain JSON data (also of a draft inside an edit). */
export const deepCopy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

export const isObject = (value: unknown): value is Record<string, Json> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The project's controls, an empty list when it has none. */
export function controlsOf(project: Project): Control[] {
  return Array.isArray(project.parameters) ? project.parameters : [];
}

/** The blocks of the graph, an empty list when it has none. */
export function nodesOf(project: Project): Json[] {
  return Array.isArray(project.graph?.nodes) ? project.graph.nodes : [];
}

/**
 * The stored cables of the graph (texts or {from, to} objects: read them with
 * `parseConnection`), an empty list when it has none.
 */
export function connectionsOf(project: Project): unknown[] {
  return Array.isArray(project.graph?.connections) ? project.graph.connections : [];
}

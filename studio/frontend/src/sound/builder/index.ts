export * from "./builder";
export * from "./sounds";
export { BuilderOverlay } from "./BuilderOverlay";
export { SynthBuilder } from "./SynthBuilder";
export { SynthFlow } from "./SynthFlow";

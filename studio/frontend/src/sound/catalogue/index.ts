// The block catalogue: how each block type is presented, and the lookups and
// formatting built on it.
export * from "./rows";
export * from "./labels";
export * from "./format";
export { BlockIcon, blockIconPicture } from "./BlockIcon";
export { blockIconBitmap } from "./iconBitmap";
export { registerSynthLabels, type SynthLabelRules } from "./synthLabels";

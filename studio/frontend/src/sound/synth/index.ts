import { installSynthLabels } from "./labels";

export * from "./labels";
export * from "./layout";
export * from "./matrix";
export * from "./patterns";

installSynthLabels();

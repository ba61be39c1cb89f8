// The synth block names its settings by section ("osc1.wave", "filter1.cutoff")
// and labels them with its own table, which belongs to the synth editor. Until
// that table is registered, a synth setting reads as its name and a choice as
// itself.
export interface SynthLabelRules {
  settingLabel(setting: string): string;
  choiceLabel(setting: string, choice: string): string | undefined;
}

const plain: SynthLabelRules = {
  settingLabel: (setting) => setting,
  choiceLabel: () => undefined,
};

let rules: SynthLabelRules = plain;

/** Installs the synth editor's label rules (`null` brings back the plain ones). */
export function registerSynthLabels(next: SynthLabelRules | null): void {
  rules = next ?? plain;
}

export const synthLabels = (): SynthLabelRules => rules;

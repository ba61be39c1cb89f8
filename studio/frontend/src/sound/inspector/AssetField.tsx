// A file of a block (an amp capture, an impulse response): its name, and a
// button that copies a chosen file into the project.
import { useState } from "react";
import { translate } from "../../i18n/language";
import { isObject, type Json } from "../../model/types";
import { useServices, useStudio } from "../../frame/context";

export type AssetKind = "capture" | "audio";

export interface AssetFieldProps {
  node: Json;
  field: string;
  label: string;
  kind: AssetKind;
}

export function AssetField({ node, field, label, kind }: AssetFieldProps) {
  const { api, store, shell } = useServices();
  const dir = useStudio((s) => s.dir);
  const [error, setError] = useState<string | null>(null);
  const stored =
    isObject(node.data) && typeof node.data[field] === "string" ? node.data[field] : "";
  const name = stored === "" ? translate("None") : (stored.split(/[\\/]/).pop() ?? stored);

  const choose = async () => {
    const picked = await shell.open({
      multiple: false,
      directory: false,
      filters:
        kind === "capture"
          ? [{ name: translate("Amp captures"), extensions: ["nam"] }]
          : [{ name: translate("Impulse responses"), extensions: ["wav", "aif", "aiff", "flac"] }],
    });
    const source = Array.isArray(picked) ? picked[0] : picked;
    if (typeof source !== "string" || dir === null) return;
    let rel: string;
    try {
      rel = await api.importAsset(dir, source);
    } catch (failure) {
      setError(String(failure));
      return;
    }
    setError(null);
    store.getState().edit((project) => {
      const block = project.graph?.nodes?.find((n: Json) => n?.id === node.id);
      if (!block) return;
      if (!isObject(block.data)) block.data = {};
      block.data[field] = rel;
    });
  };

  return (
    <div className="field asset-field">
      <label>{label}</label>
      <div className="row">
        <span className="file-name" title={stored || undefined}>
          {name}
        </span>
        <button onClick={() => void choose()}>
          {stored === "" ? translate("Choose…") : translate("Replace…")}
        </button>
      </div>
      {error !== null && <p className="hint error">{error}</p>}
      {kind === "capture" && stored === "" && (
        <p className="hint">
          {translate(
            "Neural Amp Modeler captures (.nam) of real amps and pedals, shared by players online.",
          )}
        </p>
      )}
    </div>
  );
}

// Choosing a file for a layer: the native open dialog with the kind's filter,
// then a copy into the project's assets.
import type { BackendApi } from "../../bridge/api";
import type { DialogFilter, Shell } from "../../bridge/shell";
import { useServices } from "../../frame/context";
import { translate } from "../../i18n/language";

export type AssetKind = "image" | "lottie" | "font";

export const ASSET_FILTERS: Record<AssetKind, DialogFilter> = {
  image: { name: "Images", extensions: ["png", "jpg", "jpeg", "svg"] },
  lottie: { name: "Lottie animations", extensions: ["json"] },
  font: { name: "Fonts", extensions: ["ttf", "otf"] },
};

/**
 * Asks for one file and copies it into the project: its project path, or
 * null when the choice was cancelled. An import failure rejects.
 */
export async function importAssetFile(
  shell: Shell,
  api: Pick<BackendApi, "importAsset">,
  dir: string,
  kind: AssetKind,
): Promise<string | null> {
  const filter = ASSET_FILTERS[kind];
  const chosen = await shell.open({
    multiple: false,
    filters: [{ name: translate(filter.name), extensions: filter.extensions }],
  });
  if (typeof chosen !== "string") return null;
  return api.importAsset(dir, chosen);
}

export function AssetChooser(props: {
  dir: string;
  value: unknown;
  kind: AssetKind;
  onChange: (path: string) => void;
}) {
  const { shell, api } = useServices();
  const value = typeof props.value === "string" && props.value !== "" ? props.value : null;
  const choose = () =>
    void importAssetFile(shell, api, props.dir, props.kind).then(
      (path) => {
        if (path !== null) props.onChange(path);
      },
      (error: unknown) => console.error("import_asset", error),
    );
  return (
    <div className="asset-chooser">
      <span className="asset-name" title={value ?? undefined}>
        {value ? value.slice(value.lastIndexOf("/") + 1) : translate("None")}
      </span>
      <button onClick={choose}>{translate(value ? "Replace…" : "Choose…")}</button>
    </div>
  );
}

// Copies the two UI font files from the font package into public/fonts under
// the names the stylesheet uses; the build then copies public/ into dist/.
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const source = join(root, "node_modules/@fontsource-variable/schibsted-grotesk/files");
const target = join(root, "public/fonts");
mkdirSync(target, { recursive: true });
for (const [from, to] of [
  ["schibsted-grotesk-latin-wght-normal.woff2", "SchibstedGrotesk-latin.woff2"],
  ["schibsted-grotesk-latin-ext-wght-normal.woff2", "SchibstedGrotesk-latin-ext.woff2"],
]) {
  copyFileSync(join(source, from), join(target, to));
}

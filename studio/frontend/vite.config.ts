// The page build: index.html, the script module of the first screen, the
// editor screen's script (which the first loads after its screen is up) with
// their shared runtime, and one stylesheet in dist/, the fonts and the logo
// copied from public/ under their own names.
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The first screen's script names what it imports at once; no inline polyfill (the
    // page's policy allows scripts of its own origin only).
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    // The editor's script alone passes the size (in kB) at which the build warns.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    setupFiles: ["src/test-setup.ts"],
    // Screens drawn in jsdom take seconds when the machine is shared with other builds.
    testTimeout: 20000,
  },
});

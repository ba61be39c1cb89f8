import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { MAKER_SITE, PRODUCT_SITE, showFolderLabel, sitePage } from "./sites";

describe("the maker's addresses", () => {
  it("are on the studio's list of addresses that open_link opens", () => {
    // The back end refuses every other address; a site moved on one side only
    // would leave its links dead.
    const cmake = readFileSync(join(__dirname, "../../../src/main/CMakeLists.txt"), "utf8");
    const list = /set\(ORVANE_STUDIO_LINK_PREFIXES\s+"([^"]*)"/.exec(cmake)?.[1]?.split(/\s+/);
    expect(list).toBeDefined();
    for (const site of [PRODUCT_SITE, MAKER_SITE]) {
      expect(list).toContain(site.address);
      expect(sitePage(site, "/terms").startsWith(site.address)).toBe(true);
    }
  });

  it.each([
    ["/terms", "https://orvanelabs.com/terms"],
    ["privacy", "https://orvanelabs.com/privacy"],
    ["#download", "https://orvanelabs.com/#download"],
  ])("puts %s after the site's address", (path, address) => {
    expect(sitePage(MAKER_SITE, path)).toBe(address);
  });

  it.each([
    ["mac", "Show in Finder"],
    ["windows", "Show in Explorer"],
    ["linux", "Show in folder"],
  ] as const)("names the file manager on %s", (platform, label) => {
    expect(showFolderLabel(platform)).toBe(label);
  });
});

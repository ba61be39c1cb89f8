// The maker's addresses that the page shows or opens: the product's web site,
// the maker's web site and name, and the contact address for the problems a
// person has to sort out. Both sites must stay on the list of addresses that
// "open_link" opens (the studio's ORVANE_STUDIO_LINK_PREFIXES).
import type { Platform } from "../frame/platform";

export interface Site {
  /** The host name, shown as the site's name. */
  host: string;
  /** "https://", the host and "/". */
  address: string;
}

const site = (host: string): Site => ({ host, address: `https://${host}/` });

/** Orvane Studio's own site: downloads, news, help. */
export const PRODUCT_SITE: Site = site("orvane.audio");

/** The maker's site: terms of use, privacy policy. */
export const MAKER_SITE: Site = site("orvanelabs.com");

/** The maker's name, as the about box's footer shows it. */
export const MAKER_NAME = "Orvane Labs";

/** Where people write when the studio asks them to. */
export const CONTACT_EMAIL = "hello@orvanelabs.com";

/** A page of a site: its address followed by `path` ("/terms", "#download"). */
export function sitePage(of: Site, path: string): string {
  return of.address + path.replace(/^\//, "");
}

/** The English label of the button that shows a file in the desktop's file manager. */
export function showFolderLabel(platform: Platform): string {
  if (platform === "windows") return "Show in Explorer";
  if (platform === "linux") return "Show in folder";
  return "Show in Finder";
}

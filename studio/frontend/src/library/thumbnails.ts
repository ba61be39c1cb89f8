// The page-wide cache of project pictures, kept as long as the page lives:
// one entry per project folder and width, holding the `modified` the picture
// was made for and the address of the PNG. An address is released when its
// entry is replaced.

export interface PictureUrls {
  make(blob: Blob): string;
  release(url: string): void;
}

const browserUrls: PictureUrls = {
  make: (blob) => URL.createObjectURL(blob),
  release: (url) => URL.revokeObjectURL(url),
};

let urls: PictureUrls = browserUrls;
const cache = new Map<string, { modified: number; url: string }>();

export const thumbnailKey = (dir: string, width: number) => `${dir}@${width}`;

/** The picture made for this `modified`, or null when there is none yet. */
export function cachedPicture(dir: string, width: number, modified: number): string | null {
  const entry = cache.get(thumbnailKey(dir, width));
  return entry && entry.modified === modified ? entry.url : null;
}

/** Keeps the PNG bytes of an answer and returns their address; the key's earlier address is released. */
export function keepPicture(
  dir: string,
  width: number,
  modified: number,
  png: ArrayBuffer,
): string {
  const key = thumbnailKey(dir, width);
  const url = urls.make(new Blob([png], { type: "image/png" }));
  const before = cache.get(key);
  cache.set(key, { modified, url });
  if (before) urls.release(before.url);
  return url;
}

/** For tests: empties the cache and swaps the address maker. */
export function resetPictures(maker: PictureUrls = browserUrls): void {
  cache.clear();
  urls = maker;
}

// The news as the panel reads it: the cached list, the fields of an item and
// the newest moment. Everything is text: nothing of an item is read as markup.
import { readText } from "../bridge/storage";
import { relativeTime } from "../i18n/language";
import { isObject } from "../model/types";

export const NEWS_KEYS = {
  items: "orvane.news",
  folded: "orvane.newsFolded",
  seen: "orvane.newsSeen",
} as const;

export interface NewsCard {
  key: string;
  title: string;
  body: string | null;
  url: string | null;
  image: string | null;
  publishedAt: string;
}

/** The list stored under "orvane.news", or null when there is none or it is not a list. */
export function cachedItems(): unknown[] | null {
  const text = readText(NEWS_KEYS.items);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

/** The items of a "news_list" answer, or null when it has no list of them. */
export function answerItems(answer: unknown): unknown[] | null {
  if (!isObject(answer)) return null;
  return Array.isArray(answer.items) ? answer.items : null;
}

const textOr = <T>(value: unknown, fallback: T): string | T =>
  typeof value === "string" && value !== "" ? value : fallback;

/** The fields a card shows; a field of another type counts as missing. */
export function newsCard(item: unknown, index: number): NewsCard {
  const record = isObject(item) ? item : {};
  return {
    key: `${index}:${String(record.id ?? "")}`,
    title: textOr(record.title, ""),
    body: textOr(record.body, null),
    url: textOr(record.url, null),
    image: textOr(record.image, null),
    publishedAt: textOr(record.published_at, ""),
  };
}

/** The `published_at` of the first item, or empty. */
export function newestMoment(items: readonly unknown[] | null): string {
  if (!items || items.length === 0) return "";
  return newsCard(items[0], 0).publishedAt;
}

/** The folded panel's dot: news newer than the moment seen, compared as text. */
export const hasNewNews = (newest: string, seen: string) => newest !== "" && newest > seen;

/** "3 h ago" for a date-time text, or empty when it is not a date. */
export function newsTime(publishedAt: string, now = Date.now()): string {
  const ms = Date.parse(publishedAt);
  return Number.isNaN(ms) ? "" : relativeTime(ms / 1000, now / 1000);
}

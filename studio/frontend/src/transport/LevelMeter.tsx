// The level meters: two horizontal bars per pair of levels. The poll moves
// them some 30 times a second, so a move writes each bar's one style straight
// into the page: the lit colours stay put under a cover over the unlit part,
// on a layer of its own, which is scaled without laying out or painting
// anything (see `.meter` in frame.css).
import { useLayoutEffect, useRef } from "react";
import { meterPercent } from "./levels";

/** The cover's width, as a share of the bar, that leaves the part that `value` fills lit. */
export const coverScale = (value: number): string =>
  `scaleX(${Math.round(1000 - meterPercent(value) * 10) / 1000})`;

/** Calls `show` with each new set of levels; answers the function that stops it. */
export type LevelFollow = (show: (levels: readonly number[]) => void) => () => void;

/** A source of levels: the ones now, and their moves. */
export interface LevelFeed {
  now(): readonly number[];
  follow: LevelFollow;
  show(levels: readonly number[]): void;
}

export function levelFeed(start: readonly number[]): LevelFeed {
  let levels = start;
  const shows = new Set<(levels: readonly number[]) => void>();
  return {
    now: () => levels,
    follow(show) {
      shows.add(show);
      return () => {
        shows.delete(show);
      };
    },
    show(next) {
      levels = next;
      for (const show of shows) show(next);
    },
  };
}

/**
 * Two bars for a left and a right level: entries `left` and `left + 1` of the
 * levels that `feed` gives.
 */
export function LevelMeter({ feed, left }: { feed: LevelFeed; left: number }) {
  const covers = useRef<(HTMLSpanElement | null)[]>([]);
  useLayoutEffect(() => {
    const draw = (levels: readonly number[]) => {
      covers.current.forEach((cover, i) => {
        if (cover) cover.style.transform = coverScale(levels[left + i] ?? 0);
      });
    };
    draw(feed.now());
    return feed.follow(draw);
  }, [feed, left]);
  return (
    <span className="level-meter">
      {[0, 1].map((i) => (
        <span key={i} className="meter">
          <span
            ref={(el) => {
              covers.current[i] = el;
            }}
          />
        </span>
      ))}
    </span>
  );
}

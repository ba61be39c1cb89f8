// The level meters: two horizontal bars per pair of levels. The poll moves
// them some 30 times a second, so a move writes each bar's one style straight
// into the page: the lit colours stay put under a cover over the unlit part,
// on a layer of its own, which is scaled without laying out or painting
// anything (see `.meter` in frame.css).
import { useLayoutEffect, useRef } from "react";
import { createStore, type StoreApi } from "zustand/vanilla";
import { meterPercent } from "./levels";

/** The cover's width, as a share of the bar, that leaves the part that `value` fills lit. */
export const coverScale = (value: number): string =>
  `scaleX(${Math.round(1000 - meterPercent(value) * 10) / 1000})`;

/** The levels the meters show, held outside React: a poll moves the bars without drawing them. */
export type LevelFeed = StoreApi<readonly number[]>;

export const levelFeed = (start: readonly number[]): LevelFeed =>
  createStore<readonly number[]>()(() => start);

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
    draw(feed.getState());
    return feed.subscribe(draw);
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

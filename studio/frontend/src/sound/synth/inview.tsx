// A tab's cards drawn row by row as far as the editor's body shows them before
// its first frame; the cards below follow right after that frame, as a
// transition that gives way to input. Until then each stands as an empty card
// of the height the stylesheet gives cards out of view.
import {
  Fragment,
  startTransition,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { afterNextFrame } from "../../frame/afterNextFrame";

export interface LaterCard {
  key: string;
  /** Spans the whole row. */
  wide?: boolean;
  card: ReactNode;
}

export function CardsInView({ cards }: { cards: readonly LaterCard[] }) {
  // How many cards are drawn, or all of them: once all were, cards that come
  // and go later are drawn at once, and none is ever taken down again.
  const [drawn, setDrawn] = useState<number | "all">(0);
  const waiting = useRef<HTMLElement>(null);
  const count = drawn === "all" ? cards.length : Math.min(drawn, cards.length);

  useLayoutEffect(() => {
    if (drawn === "all") return;
    const first = waiting.current;
    const body = first?.parentElement;
    if (!first || !body) {
      setDrawn("all");
      return;
    }
    // Cards are laid out in full for this look: one just drawn would otherwise
    // stand at the height of a card out of view until the next frame.
    body.classList.add("measuring");
    try {
      const bottom = body.getBoundingClientRect().bottom;
      const top = first.getBoundingClientRect().top;
      // Nothing laid out (a hidden page): no row to choose, all are drawn.
      if (bottom <= 0) {
        setDrawn("all");
        return;
      }
      if (top < bottom) {
        // The first row still waiting shows: draw it, then look again.
        let row = 0;
        for (let card: Element | null = first; card?.classList.contains("later");) {
          if (card.getBoundingClientRect().top !== top) break;
          row += 1;
          card = card.nextElementSibling;
        }
        setDrawn(count + Math.max(1, row));
        return;
      }
    } finally {
      body.classList.remove("measuring");
    }
    return afterNextFrame(() => startTransition(() => setDrawn("all")));
  }, [drawn, count]);

  return (
    <>
      {cards.map(({ key, wide, card }, index) =>
        index < count ? (
          <Fragment key={key}>{card}</Fragment>
        ) : (
          <section
            key={key}
            ref={index === count ? waiting : undefined}
            className={wide ? "se-card wide later" : "se-card later"}
            aria-hidden="true"
          />
        ),
      )}
    </>
  );
}

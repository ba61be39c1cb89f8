// What every modal does with the keyboard: it takes the focus when it opens,
// keeps Tab and Shift+Tab inside, closes on Escape and gives the focus back to
// what had it when it closes. Only the modal that holds the focus (the top
// one) takes the keys, and not a key an inner popup has already taken.
import { useEffect, useRef, useState, type RefObject } from "react";

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

const MODAL = '[aria-modal="true"]';

const focusables = (box: HTMLElement): HTMLElement[] =>
  [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => e.getClientRects().length > 0);

export function useModal(box: RefObject<HTMLElement | null>, onClose: () => void): void {
  const close = useRef(onClose);
  close.current = onClose;
  // What had the focus before the modal drew (and an autofocus field in it took the focus).
  const [opener] = useState(() =>
    document.activeElement instanceof HTMLElement ? document.activeElement : null,
  );
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    if (!element.contains(document.activeElement))
      (
        element.querySelector<HTMLElement>("[autofocus]") ??
        focusables(element)[0] ??
        element
      ).focus();
    // The modal the focus is in (the last one when nothing has the focus) takes the keys.
    const holdsKeys = (at: Element | null) =>
      at === null || at === document.body
        ? [...document.querySelectorAll(MODAL)].pop() === element
        : at.closest(MODAL) === element;
    const onKey = (event: KeyboardEvent) => {
      const at = document.activeElement;
      if (event.defaultPrevented || !holdsKeys(at)) return;
      if (event.key === "Escape") {
        event.preventDefault();
        close.current();
        return;
      }
      if (event.key !== "Tab") return;
      const items = focusables(element);
      const first = items[0];
      const last = items[items.length - 1];
      if (!first || !last) {
        event.preventDefault();
        return;
      }
      if (event.shiftKey && (at === first || at === element)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && at === last) {
        event.preventDefault();
        first.focus();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      if (opener?.isConnected) opener.focus();
    };
  }, [box, opener]);
}

// A modal over the page: a backdrop that closes it when pressed, and a dialog
// that holds the keyboard while it is open (`useModal`).
import { useRef, type ReactNode } from "react";
import { useModal } from "./useModal";

export function Modal(props: {
  className: string;
  backClassName?: string;
  label?: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  useModal(box, props.onClose);
  return (
    <div
      className={props.backClassName ? `modal-back ${props.backClassName}` : "modal-back"}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div
        className={props.className}
        role="dialog"
        aria-modal="true"
        aria-label={props.label}
        tabIndex={-1}
        ref={box}
      >
        {props.children}
      </div>
    </div>
  );
}

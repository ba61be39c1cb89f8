// The picture of a project's plug-in interface, from the page-wide cache when
// the project has not changed since, else asked from the back end once the
// frame comes near the screen.
import { useEffect, useRef, useState, type RefObject } from "react";
import { useServices } from "../frame/context";
import type { ProjectEntry } from "./entries";
import { cachedPicture, keepPicture } from "./thumbnails";

type Shown = { url: string } | "waiting" | "failed";

/** True once the element is within a screen's height of the view (at once without an observer). */
function useNearView(element: RefObject<HTMLElement | null>): boolean {
  const [near, setNear] = useState(() => typeof IntersectionObserver === "undefined");
  useEffect(() => {
    if (near || !element.current) return;
    const observer = new IntersectionObserver(
      (seen) => {
        if (seen.some((entry) => entry.isIntersecting)) setNear(true);
      },
      { rootMargin: "100% 0px" },
    );
    observer.observe(element.current);
    return () => observer.disconnect();
  }, [element, near]);
  return near;
}

export function ProjectThumbnail({
  entry,
  width = 560,
  className = "thumb",
}: {
  entry: ProjectEntry;
  width?: number;
  className?: string;
}) {
  const { api } = useServices();
  const { dir, modified } = entry;
  const frame = useRef<HTMLDivElement>(null);
  const near = useNearView(frame);
  const [shown, setShown] = useState<Shown>(() => {
    const url = cachedPicture(dir, width, modified);
    return url ? { url } : "waiting";
  });

  useEffect(() => {
    const url = cachedPicture(dir, width, modified);
    if (url) {
      setShown({ url });
      return;
    }
    setShown("waiting");
    if (!near) return;
    let gone = false;
    api.projectThumbnail(dir, width).then(
      (png) => {
        const made = keepPicture(dir, width, modified, png);
        if (!gone) setShown({ url: made });
      },
      () => {
        if (!gone) setShown("failed");
      },
    );
    return () => {
      gone = true;
    };
  }, [api, dir, width, modified, near]);

  const picture = typeof shown === "object";
  return (
    <div ref={frame} className={picture ? `${className} has-img` : className}>
      {picture && <img src={shown.url} alt="" draggable={false} />}
      {shown === "failed" && <DialIcon />}
    </div>
  );
}

function DialIcon() {
  return (
    <svg className="thumb-dial" viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">
      <path
        d="M7.05 16.95a7 7 0 1 1 9.9 0"
        fill="none"
        stroke="var(--accent)"
        strokeWidth="2"
        strokeLinecap="round"
      />
      <path d="M12 12 15 8" stroke="var(--accent)" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

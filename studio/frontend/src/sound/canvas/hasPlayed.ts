// Whether the preview has played since the canvas was shown: the document root
// carries the class "playing" while it plays. Until then no cable needs the
// path its moving dots run along, so a canvas first draws without them; once
// there, they stay, so that the dots fade out when the preview stops.
import { useEffect, useState } from "react";

const playing = () => document.documentElement.classList.contains("playing");

export function useHasPlayed(): boolean {
  const [played, setPlayed] = useState(playing);
  useEffect(() => {
    if (played) return;
    const root = document.documentElement;
    const watch = new MutationObserver(() => {
      if (playing()) setPlayed(true);
    });
    watch.observe(root, { attributes: true, attributeFilter: ["class"] });
    // The preview may have started between the first draw and now.
    if (playing()) setPlayed(true);
    return () => watch.disconnect();
  }, [played]);
  return played;
}

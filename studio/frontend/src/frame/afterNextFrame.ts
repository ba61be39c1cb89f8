// Work that waits until the browser has drawn the next frame: what the user
// sees first is painted before it runs.

/** Calls `then` once the browser has drawn the next frame; returns the way to cancel. */
export function afterNextFrame(then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(then, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

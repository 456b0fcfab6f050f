// When the canvas's overview (the minimap) is drawn: from the frame after a
// notebook's cards have reached the flow. The overview draws one shape per
// card, so the cards in view come first. Mounted whole, the overview makes
// its shapes in one pass; an overview already on screen is instead handed
// the new shapes one by one, and React then searches the later siblings for
// each, which at 10,000 cards took a quarter of a second of the first paint.
import { useEffect, useState } from "react";

export function useDeferredOverview(notebookId: string, cardsHandedOver: boolean): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    setShown(false);
    if (!cardsHandedOver) return;
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [notebookId, cardsHandedOver]);
  return shown;
}

// Runs an effect when a value changes after the first render, never for
// the value a component was first shown with.
import { useEffect, useRef } from "react";

export function useOnChange(value: unknown, onChange: () => void): void {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    onChange();
  }, [value]);
}

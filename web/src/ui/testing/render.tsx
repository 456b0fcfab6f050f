// Mounting components in jsdom for tests: React's own root under act, with
// the providers the card components expect (query client, React Flow store).
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { ReactFlowProvider } from "@xyflow/react";
import type { ReactNode } from "react";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom has no ResizeObserver; popovers and the virtualiser only need it to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

export interface Mounted {
  container: HTMLElement;
  client: QueryClient;
  rerender: (element: ReactNode) => void;
  unmount: () => void;
}

// What mount made and has not unmounted yet, for unmountAll.
const stillMounted = new Set<Mounted>();

/** Unmounts whatever `mount` made and the test did not unmount itself;
 * a test file passes it to `afterEach`. */
export function unmountAll(): void {
  for (const mounted of [...stillMounted]) mounted.unmount();
}

export function mount(element: ReactNode, client = new QueryClient({ defaultOptions: { queries: { retry: false } } })): Mounted {
  const container = document.createElement("div");
  document.body.appendChild(container);
  let root: Root;
  const wrap = (node: ReactNode) => (
    <QueryClientProvider client={client}>
      <ReactFlowProvider>{node}</ReactFlowProvider>
    </QueryClientProvider>
  );
  act(() => {
    root = createRoot(container);
    root.render(wrap(element));
  });
  const mounted: Mounted = {
    container,
    client,
    rerender: (node) => act(() => root.render(wrap(node))),
    unmount: () => {
      if (!stillMounted.delete(mounted)) return;
      act(() => root.unmount());
      container.remove();
    },
  };
  stillMounted.add(mounted);
  return mounted;
}

/** Runs pending animation frames and promise continuations inside act. */
export async function flush(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
}

export function press(target: Element, key: string, init: KeyboardEventInit = {}): void {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));
  });
}

export function click(target: Element): void {
  act(() => {
    (target as HTMLElement).click();
  });
}

/** Sets a controlled field's value the way typing does. */
export function type(field: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export function byLabel(root: ParentNode, label: string): HTMLElement {
  const found = Array.from(root.querySelectorAll("[aria-label]")).find((element) => element.getAttribute("aria-label") === label);
  if (!found) throw new Error(`nothing labelled ${label}`);
  return found as HTMLElement;
}

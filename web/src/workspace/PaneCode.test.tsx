// @vitest-environment jsdom
// A pane whose code loads on first use: held, it asks for nothing; once
// loaded, every later pane draws it in its first render; a failed load
// reaches the error boundary and the next pane tries again.
import { Component, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { loadedOnce } from "../lib/loaded_once";
import { flush, mount } from "../ui/testing/render";
import { PaneCode } from "./PaneCode";

type Pane = (props: { word: string }) => ReactNode;
const Shows: Pane = ({ word }) => <p>{word}</p>;

/** A chunk whose loads are counted; each load fails while `failing` is set. */
function countedCode() {
  const chunk = { loads: 0, failing: false };
  const code = loadedOnce<Pane>(async () => {
    chunk.loads++;
    if (chunk.failing) throw new Error("chunk missing");
    return Shows;
  });
  return { chunk, code };
}

class Boundary extends Component<{ children: ReactNode }, { error: string | null }> {
  override state = { error: null as string | null };
  static getDerivedStateFromError(error: Error) {
    return { error: error.message };
  }
  override render() {
    return this.state.error ? <p>failed: {this.state.error}</p> : this.props.children;
  }
}

const pane = (code: ReturnType<typeof countedCode>["code"], hold = false) => (
  <Boundary>
    <PaneCode code={code} hold={hold}>
      {(Loaded) => <Loaded word="loaded" />}
    </PaneCode>
  </Boundary>
);

describe("PaneCode", () => {
  it("asks for nothing while held, then loads once released", async () => {
    const { chunk, code } = countedCode();
    const shown = mount(pane(code, true));
    await flush();
    expect(chunk.loads).toBe(0);
    expect(shown.container.querySelector("[data-testid=pane-code-pending]")).not.toBeNull();
    shown.rerender(pane(code, false));
    await flush();
    expect(shown.container.textContent).toBe("loaded");
    expect(chunk.loads).toBe(1);
    shown.unmount();
  });

  it("draws code already loaded in its first render, without loading again", async () => {
    const { chunk, code } = countedCode();
    await Promise.all([code.load(), code.load()]);
    const shown = mount(pane(code));
    expect(shown.container.textContent).toBe("loaded");
    expect(chunk.loads).toBe(1);
    shown.unmount();
  });

  it("throws a failed load to the boundary, and a later pane loads again", async () => {
    const { chunk, code } = countedCode();
    chunk.failing = true;
    // React reports the error it hands to the boundary.
    const reported = vi.spyOn(console, "error").mockImplementation(() => {});
    const failed = mount(pane(code));
    await flush();
    expect(failed.container.textContent).toBe("failed: chunk missing");
    failed.unmount();
    reported.mockRestore();
    chunk.failing = false;
    const again = mount(pane(code));
    await flush();
    expect(again.container.textContent).toBe("loaded");
    expect(chunk.loads).toBe(2);
    again.unmount();
  });
});

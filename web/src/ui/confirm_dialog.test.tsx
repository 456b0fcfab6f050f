// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { click, flush, mount, press, type Mounted } from "./testing/render";
import { ConfirmDialog } from "./confirm_dialog";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const button = (name: string) => Array.from(document.querySelectorAll("button")).find((b) => b.textContent === name) as HTMLButtonElement;

describe("confirm dialog", () => {
  it("holds both buttons and the dialog while an action's promise runs, and lets go when it settles", async () => {
    let settle = () => {};
    const onOpenChange = vi.fn();
    mounted = mount(
      <ConfirmDialog
        open
        onOpenChange={onOpenChange}
        title="Remove it?"
        description="Gone for good."
        confirmLabel="Remove"
        destructive
        onConfirm={() => new Promise<void>((resolve) => (settle = resolve))}
      />,
    );
    click(button("Remove"));
    expect(button("Remove").disabled).toBe(true);
    expect(button("Cancel").disabled).toBe(true);
    expect(document.querySelector('[data-slot="spinner"]')).not.toBeNull();
    press(document.querySelector('[role="alertdialog"]')!, "Escape");
    expect(onOpenChange).not.toHaveBeenCalled();
    settle();
    await flush();
    expect(button("Remove").disabled).toBe(false);
    expect(button("Cancel").disabled).toBe(false);
    press(document.querySelector('[role="alertdialog"]')!, "Escape");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("leaves a plain action's dialog to its caller and disables the action only while busy", () => {
    const onConfirm = vi.fn();
    const props = { open: true, onOpenChange: () => {}, title: "Tidy?", description: "Positions reset.", confirmLabel: "Reset", onConfirm };
    mounted = mount(<ConfirmDialog {...props} />);
    click(button("Reset"));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(button("Reset").disabled).toBe(false);
    expect(button("Cancel").disabled).toBe(false);
    expect(document.querySelector('[data-slot="spinner"]')).toBeNull();
    mounted.rerender(<ConfirmDialog {...props} busy />);
    expect(button("Reset").disabled).toBe(true);
    expect(button("Cancel").disabled).toBe(false);
  });
});

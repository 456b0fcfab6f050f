// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { click, flush, mount, type Mounted } from "../ui/testing/render";
import type { TranslationResult } from "../ipc";
import { NO_OFFSET } from "../ui/floating_panel";
import { TranslationPanel, type TranslationPanelProps } from "./TranslationPanel";
import type { TranslateCall } from "./use_translation_request";
import { STORAGE_KEYS } from "../lib/storage_keys";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  localStorage.clear();
});

/** A backend call whose answers the test hands out one by one. */
function pendingCalls() {
  const calls: { args: { text: string; targetLanguage: string }; resolve: (r: TranslationResult) => void; reject: (e: unknown) => void }[] = [];
  const translate: TranslateCall = (args) => new Promise((resolve, reject) => calls.push({ args, resolve, reject }));
  return { calls, translate };
}

function panel(props: Partial<TranslationPanelProps> & { translate: TranslateCall }) {
  return (
    <TranslationPanel
      text="Hello  world"
      markerColor="green"
      offset={NO_OFFSET}
      onOffset={() => {}}
      onBack={() => {}}
      onExcerpt={() => {}}
      {...props}
    />
  );
}

const buttonNamed = (name: string) =>
  Array.from(mounted!.container.querySelectorAll("button")).find((b) => b.textContent === name) as HTMLButtonElement;

async function answer(call: { resolve: (r: TranslationResult) => void }, result: TranslationResult) {
  await act(async () => call.resolve(result));
}

describe("translation panel", () => {
  it("asks for consent once, then translates the normalised selection at once in later panels", async () => {
    localStorage.setItem(STORAGE_KEYS.translationTarget, "de");
    const first = pendingCalls();
    mounted = mount(panel({ translate: first.translate }));
    expect(mounted.container.textContent).toContain("The selected text will be sent to Google through an unofficial translation service.");
    expect(first.calls).toHaveLength(0);

    click(buttonNamed("Translate now"));
    expect(localStorage.getItem(STORAGE_KEYS.translationNoticeSeen)).toBe("1");
    expect(first.calls.map((c) => c.args)).toEqual([{ text: "Hello world", targetLanguage: "de" }]);
    expect(mounted.container.querySelector('[aria-label="Translating"]')).not.toBeNull();
    mounted.unmount();

    const later = pendingCalls();
    mounted = mount(panel({ translate: later.translate }));
    expect(mounted.container.textContent).not.toContain("Translate now");
    expect(later.calls).toHaveLength(1);
  });

  it("shows only the newest request's answer when the selection changes while one runs", async () => {
    localStorage.setItem(STORAGE_KEYS.translationNoticeSeen, "1");
    const { calls, translate } = pendingCalls();
    mounted = mount(panel({ translate, text: "first" }));
    mounted.rerender(panel({ translate, text: "second" }));
    expect(calls.map((c) => c.args.text)).toEqual(["first", "second"]);

    await answer(calls[1]!, { translatedText: "zweite", detectedSourceLanguage: "en", engine: "google" });
    await answer(calls[0]!, { translatedText: "erste", detectedSourceLanguage: "en", engine: "google" });
    expect(mounted.container.querySelector("[data-testid=translation-text]")!.textContent).toBe("zweite");
    expect(mounted.container.querySelector("[data-testid=translation-caption]")!.textContent).toBe("EN -> ");
    // The same pair again does not ask again.
    mounted.rerender(panel({ translate, text: "second" }));
    expect(calls).toHaveLength(2);
  });

  it("names the model that answered, and puts the translation in the excerpt's note", async () => {
    localStorage.setItem(STORAGE_KEYS.translationNoticeSeen, "1");
    localStorage.setItem(STORAGE_KEYS.translationTarget, "es");
    const onExcerpt = vi.fn();
    const cases: { engine: string; byline: string | null }[] = [
      { engine: "google", byline: null },
      { engine: "translategemma-4b-it", byline: "Translated by translategemma-4b-it" },
    ];
    for (const { engine, byline } of cases) {
      const { calls, translate } = pendingCalls();
      mounted = mount(panel({ translate, onExcerpt }));
      await answer(calls[0]!, { translatedText: "Hola mundo", detectedSourceLanguage: null, engine });
      expect(mounted.container.querySelector("[data-testid=translation-engine]")?.textContent ?? null).toBe(byline);
      expect(mounted.container.querySelector("[data-testid=translation-caption]")!.textContent).toBe("Translate to");
      mounted.unmount();
      mounted = null;
    }
    mounted = mount(panel({ translate: () => Promise.resolve({ translatedText: "Hola", detectedSourceLanguage: null, engine: "google" }), onExcerpt }));
    await flush();
    click(buttonNamed("Excerpt + translation"));
    expect(onExcerpt).toHaveBeenCalledWith("green", true, "**Translation to Spanish**\n\nHola");
  });

  it("shows a failure with Try again, which asks afresh", async () => {
    localStorage.setItem(STORAGE_KEYS.translationNoticeSeen, "1");
    const { calls, translate } = pendingCalls();
    mounted = mount(panel({ translate }));
    await act(async () => calls[0]!.reject("translation service error: the translation service answered 500"));
    expect(mounted.container.querySelector("[role=alert]")!.textContent).toContain(
      "translation service error: the translation service answered 500",
    );
    click(buttonNamed("Try again"));
    expect(calls).toHaveLength(2);
    await answer(calls[1]!, { translatedText: "Hallo", detectedSourceLanguage: null, engine: "google" });
    expect(mounted.container.querySelector("[role=alert]")).toBeNull();
  });

  it("refuses a selection over the limit without asking, counting code points", async () => {
    localStorage.setItem(STORAGE_KEYS.translationNoticeSeen, "1");
    const { calls, translate } = pendingCalls();
    mounted = mount(panel({ translate, text: "😀".repeat(5001) }));
    expect(mounted.container.textContent).toContain("Select no more than 5,000 characters.");
    expect(calls).toHaveLength(0);
    mounted.rerender(panel({ translate, text: "😀".repeat(5000) }));
    expect(calls).toHaveLength(1);
  });

  it("says so when the clipboard refuses, keeping the result", async () => {
    localStorage.setItem(STORAGE_KEYS.translationNoticeSeen, "1");
    const writeText = vi.fn().mockRejectedValueOnce(new Error("denied")).mockResolvedValueOnce(undefined);
    vi.stubGlobal("navigator", { ...navigator, language: "en-US", clipboard: { writeText } });
    try {
      mounted = mount(panel({ translate: () => Promise.resolve({ translatedText: "Hallo", detectedSourceLanguage: null, engine: "google" }) }));
      await flush();
      click(buttonNamed("Copy"));
      await flush();
      expect(mounted.container.textContent).toContain("Could not copy to clipboard");
      expect(mounted.container.querySelector("[data-testid=translation-text]")!.textContent).toBe("Hallo");
      click(buttonNamed("Copy"));
      await flush();
      expect(writeText).toHaveBeenLastCalledWith("Hallo");
      expect(buttonNamed("Copied")).toBeDefined();
      expect(mounted.container.textContent).not.toContain("Could not copy to clipboard");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { centringScroll } from "../read_aloud/sentence_highlight";
import { sentenceMarkOfKey } from "./sentence_capture";

document.body.innerHTML = `
  <div role="region" aria-label="PDF reader"><div class="textLayer"><span id="page-text">Some text</span></div></div>
  <input id="field" />
  <aside aria-label="Reader sidebar"><p id="sidebar">Contents</p></aside>
  <div role="tabpanel"><div id="map">map</div></div>
  <div role="dialog"><p id="popover">swatches</p></div>`;
const at = (id: string) => document.getElementById(id);
const key = (code: string, target: EventTarget | null, mods: { ctrlKey?: boolean; altKey?: boolean; metaKey?: boolean; shiftKey?: boolean } = {}) => ({
  code,
  target,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe("which keys mark the spoken sentence", () => {
  it.each([
    ["1 on the page", key("Digit1", at("page-text")), 0],
    ["5 on the document body", key("Digit5", document.body), 4],
    ["Shift+3 still means 3", key("Digit3", at("page-text"), { shiftKey: true }), 2],
    ["6 is no marker", key("Digit6", at("page-text")), null],
    ["the number pad is not the digit row", key("Numpad1", at("page-text")), null],
    ["with Ctrl", key("Digit1", at("page-text"), { ctrlKey: true }), null],
    ["with Alt", key("Digit2", at("page-text"), { altKey: true }), null],
    ["with Meta", key("Digit2", at("page-text"), { metaKey: true }), null],
    ["typed in a text field", key("Digit1", at("field")), null],
    ["in the reader sidebar", key("Digit1", at("sidebar")), null],
    ["in a tab panel of the study pane", key("Digit1", at("map")), null],
    ["in a dialog", key("Digit1", at("popover")), null],
  ])("%s", (_why, event, expected) => {
    expect(sentenceMarkOfKey(event)).toBe(expected);
  });
});

describe("scrolling the spoken sentence to the middle of the view", () => {
  const view = { top: 100, bottom: 700 };
  it.each([
    ["well inside the view, with a margin", { top: 300, bottom: 320 }, 48, 0],
    ["within the margin of the top edge", { top: 120, bottom: 140 }, 48, -270],
    ["within the margin of the bottom edge", { top: 660, bottom: 680 }, 48, 270],
    ["out of view below", { top: 900, bottom: 940 }, 48, 520],
    ["without a margin, always to the middle", { top: 300, bottom: 320 }, undefined, -90],
  ])("%s", (_why, target, margin, expected) => {
    expect(centringScroll(target, view, margin)).toBe(expected);
  });
});

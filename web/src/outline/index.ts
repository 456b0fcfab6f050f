// The notebook outline panel of the canvas.
export { OutlinePanel, type OutlinePanelProps } from "./OutlinePanel";
export { buildOutlineIndex, flattenOutline, findRange, normalizeFind, compareOutline, type OutlineRow, type OutlineIndex } from "./outline_rows";
export { outlineKeyAction, outlineFitOptions, parentRowIndex, type OutlineAction } from "./outline_keys";

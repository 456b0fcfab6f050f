// Every keyboard shortcut of the page, as the reference dialog lists them.
// The frame binds the first three; the screens bind the rest with these
// keys and texts.

export interface Shortcut {
  action: string;
  keys: string;
  note?: string;
}

export interface ShortcutGroup {
  title: string;
  shortcuts: Shortcut[];
}

export const SHORTCUT_GROUPS: ShortcutGroup[] = [
  {
    title: "Anywhere",
    shortcuts: [
      { action: "Quick actions", keys: "Ctrl K" },
      { action: "Search everything", keys: "Ctrl Shift F" },
      { action: "Immersive mode", keys: "Ctrl .", note: "Esc to exit" },
      { action: "Undo", keys: "Ctrl Z", note: "Where the current action is recoverable" },
    ],
  },
  {
    title: "Workspace",
    shortcuts: [
      { action: "Reader only", keys: "Ctrl 1" },
      { action: "Map only", keys: "Ctrl 2" },
      { action: "Restore split", keys: "Ctrl \\" },
      { action: "Find in source", keys: "Ctrl F" },
      { action: "Recall mode", keys: "Ctrl R" },
      { action: "Turn EPUB page", keys: "← →", note: "Also PageUp/PageDown, Space while read aloud is idle, wheel" },
    ],
  },
  {
    title: "Read aloud",
    shortcuts: [
      { action: "Pause / resume", keys: "Space", note: "While read aloud is active" },
      { action: "Start / pause / resume", keys: "Alt P" },
      { action: "Previous / next sentence", keys: "Alt , / Alt ." },
      { action: "Stop", keys: "Esc", note: "While read aloud is active" },
    ],
  },
  {
    title: "Capture and review",
    shortcuts: [
      { action: "Create excerpt", keys: "Enter", note: "While text is selected" },
      { action: "Select exact characters", keys: "Alt drag", note: "Selection snaps to words" },
      { action: "Excerpt with note", keys: "Shift Enter", note: "While text is selected" },
      { action: "Translate selection", keys: "T", note: "While text is selected" },
      { action: "Area excerpt", keys: "R", note: "PDF only — drag a rectangle" },
      { action: "Lasso excerpt", keys: "Shift R", note: "PDF only — draw round the artwork" },
      { action: "Reveal review card", keys: "Space" },
      { action: "Rate Again / Hard / Good / Easy", keys: "1–4" },
      { action: "Show this card later", keys: "S", note: "In review" },
      { action: "Edit this card", keys: "E", note: "In review" },
      { action: "Undo last rating", keys: "Ctrl Z", note: "In review" },
    ],
  },
];

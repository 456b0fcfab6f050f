// The app frame in a real browser against the real backend: theme, palette,
// immersive mode, the shortcut reference and text from outside shown as text.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "./harness.mjs";

const HOSTILE = "<img src=x onerror=alert(1)>";

const healthy = (page) => page.getByTestId("health").filter({ hasText: "ok (schema v22)" }).waitFor();

async function openLibrary(page, app) {
  await page.goto(app.pageUrl("/library"));
  await healthy(page);
}

/** Focus on the page itself, not on a control that keeps its own keys. */
async function focusBody(page) {
  await page.evaluate(() => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
}

const isDark = (page) => page.evaluate(() => document.documentElement.classList.contains("dark"));

test("a theme chosen in the settings is kept across a reload", async ({ page, app }) => {
  await page.emulateMedia({ colorScheme: "light" });
  await page.goto(app.pageUrl("/settings"));
  await healthy(page);
  const appearance = page.getByRole("region", { name: "Appearance" });
  await appearance.getByRole("button", { name: "Dark" }).click();
  assert.equal(await isDark(page), true);
  assert.equal(await appearance.getByRole("button", { name: "Dark" }).getAttribute("aria-pressed"), "true");
  await page.reload();
  await healthy(page);
  assert.equal(await isDark(page), true);
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.theme")), "dark");

  await page.getByRole("region", { name: "Appearance" }).getByRole("button", { name: "System" }).click();
  assert.equal(await isDark(page), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.theme")), null);
});

test("a theme stored under the former name moves at start-up", async ({ page, app }) => {
  await page.emulateMedia({ colorScheme: "light" });
  await openLibrary(page, app);
  await page.evaluate(() => localStorage.setItem("quillbrook.theme", "dark"));
  await page.reload();
  await healthy(page);
  assert.equal(await isDark(page), true);
  assert.deepEqual(
    await page.evaluate(() => [localStorage.getItem("stackmere.theme"), localStorage.getItem("quillbrook.theme")]),
    ["dark", null],
  );
});

test("Ctrl+K opens the palette, one character filters its commands, Ctrl+K closes it", async ({ page, app }) => {
  await openLibrary(page, app);
  await focusBody(page);
  await page.keyboard.press("Control+k");
  const palette = page.getByRole("dialog", { name: "Command palette" });
  const input = palette.getByPlaceholder("Search cards, jump anywhere…");
  await input.waitFor();
  await input.pressSequentially("§");
  await palette.getByText("No matching commands").waitFor();
  await page.keyboard.press("Control+k");
  await palette.waitFor({ state: "hidden" });
  // Closing cleared the typed text.
  await page.keyboard.press("Control+k");
  assert.equal(await input.inputValue(), "");
});

test("the rail's Quick actions button opens the palette", async ({ page, app }) => {
  await openLibrary(page, app);
  await page.getByRole("button", { name: "Quick actions" }).click();
  await page.getByRole("dialog", { name: "Command palette" }).waitFor();
});

test("a card whose title and snippet hold markup shows it as text", async ({ page, app }) => {
  const notebook = await app.invoke("create_notebook", { title: "Markup " + Date.now() });
  await app.invoke("create_excerpt", {
    notebookId: notebook.id,
    excerptText: `${HOSTILE} zebrafishes swim in shoals`,
    displayTitle: HOSTILE,
    color: "yellow",
  });
  let alerted = false;
  page.on("dialog", async (dialog) => {
    alerted = true;
    await dialog.dismiss();
  });
  await openLibrary(page, app);
  await focusBody(page);
  await page.keyboard.press("Control+k");
  const palette = page.getByRole("dialog", { name: "Command palette" });
  await palette.getByPlaceholder("Search cards, jump anywhere…").fill("zebrafishes");
  const cards = palette.getByRole("group", { name: "Cards" });
  const item = cards.getByRole("option").first();
  await item.waitFor();
  // While it searches cards the palette stops filtering its own items.
  await palette.getByRole("option", { name: "Library" }).waitFor();
  assert.equal(await palette.locator("img").count(), 0);
  const text = await item.innerText();
  assert.ok(text.includes(HOSTILE), `the item shows the markup as characters: ${text}`);
  assert.equal(await item.locator("mark").first().innerText(), "zebrafishes");
  assert.equal(alerted, false);

  await item.click();
  await page.waitForURL((url) => url.pathname === `/notebook/${notebook.id}`);
});

test("Ctrl+. toggles immersive mode, Escape and navigation leave it, a text field keeps the keys", async ({ page, app }) => {
  await openLibrary(page, app);
  const rail = page.getByTestId("rail-container");
  // An open dialog hides the rest of the page from assistive technology too,
  // so the frame's own flag tells immersive mode.
  const immersive = () => page.getByTestId("app-frame").getAttribute("data-immersive");
  await focusBody(page);

  await page.keyboard.press("Control+Period");
  await page.waitForFunction(() => document.querySelector('[data-testid="rail-container"]')?.getBoundingClientRect().width === 0);
  assert.equal(await immersive(), "true");
  assert.equal(await rail.getAttribute("aria-hidden"), "true");
  await page.keyboard.press("Escape");
  assert.equal(await immersive(), null);
  await page.waitForFunction(() => document.querySelector('[data-testid="rail-container"]')?.getBoundingClientRect().width > 40);

  await page.keyboard.press("Control+Period");
  assert.equal(await immersive(), "true");
  await page.keyboard.press("Control+Period");
  assert.equal(await immersive(), null);

  // Inside a text field the keys belong to the field.
  await page.keyboard.press("Control+k");
  const input = page.getByPlaceholder("Search cards, jump anywhere…");
  await input.waitFor();
  await input.press("Control+Period");
  assert.equal(await immersive(), null);
  await page.keyboard.press("Escape");

  await focusBody(page);
  await page.keyboard.press("Control+Period");
  assert.equal(await immersive(), "true");
  await page.keyboard.press("Control+Shift+KeyF");
  await page.waitForURL((url) => url.pathname === "/search");
  assert.equal(await immersive(), null);
});

test("the context menu is kept only for fields and editable text", async ({ page, app }) => {
  await openLibrary(page, app);
  const suppressed = await page.evaluate(() => {
    const fixtures = {
      body: document.body,
      input: document.createElement("input"),
      textarea: document.createElement("textarea"),
      editable: Object.assign(document.createElement("div"), { contentEditable: "true", innerHTML: "<b>x</b>" }),
      link: Object.assign(document.createElement("a"), { href: "#", textContent: "x" }),
    };
    for (const element of Object.values(fixtures)) if (element !== document.body) document.body.append(element);
    const fire = (element) => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      element.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const answer = {};
    for (const [name, element] of Object.entries(fixtures)) answer[name] = fire(element);
    answer.insideEditable = fire(fixtures.editable.firstChild);
    return answer;
  });
  assert.deepEqual(suppressed, { body: true, input: false, textarea: false, editable: false, link: true, insideEditable: false });
});

test("the shortcut reference opens from the palette and from the settings", async ({ page, app }) => {
  await openLibrary(page, app);
  await focusBody(page);
  await page.keyboard.press("Control+k");
  const palette = page.getByRole("dialog", { name: "Command palette" });
  await palette.getByPlaceholder("Search cards, jump anywhere…").fill("Keyboard");
  await palette.getByRole("option", { name: "Keyboard shortcuts" }).click();
  const reference = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  await reference.waitFor();
  await palette.waitFor({ state: "hidden" });
  await reference.getByText("Shortcuts accelerate visible actions; focused inputs keep their native keys.").waitFor();
  for (const group of ["Anywhere", "Workspace", "Read aloud", "Capture and review"]) {
    await reference.getByRole("region", { name: group }).waitFor();
  }
  await reference.getByText("Immersive mode").waitFor();
  await reference.getByText("Esc to exit").waitFor();
  await page.keyboard.press("Escape");
  await reference.waitFor({ state: "hidden" });

  await page.goto(app.pageUrl("/settings"));
  await page.getByRole("button", { name: "Shortcut reference" }).click();
  await reference.waitFor();
});

test("the settings screen shows its sections in order", async ({ page, app }) => {
  await page.goto(app.pageUrl("/settings"));
  await page.getByRole("heading", { name: "Settings" }).waitFor();
  const titles = await page.locator('[data-slot="settings-section"] h2').allInnerTexts();
  assert.deepEqual(titles, [
    "Appearance",
    "Reading",
    "Read aloud",
    "Assistant",
    "Translation",
    "Review",
    "Daily reading goal",
    "Keyboard",
    "Data",
  ]);
});

test("the review section stores the session size and shows it pressed", async ({ page, app }) => {
  await page.goto(app.pageUrl("/settings"));
  const review = page.getByRole("region", { name: "Review" });
  await review.getByRole("button", { name: "20 cards" }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem("stackmere.review")), '{"sessionLimit":20}');
  await page.reload();
  assert.equal(await page.getByRole("region", { name: "Review" }).getByRole("button", { name: "20 cards" }).getAttribute("aria-pressed"), "true");
  assert.equal(await page.getByRole("region", { name: "Review" }).getByRole("button", { name: "All due" }).getAttribute("aria-pressed"), "false");
});

/** The smallest PDF the importer accepts: one empty page. */
function onePagePdf() {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
  ];
  let out = "%PDF-1.4\n";
  const offsets = [];
  objects.forEach((body, index) => {
    offsets.push(out.length);
    out += `${index + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((offset) => String(offset).padStart(10, "0") + " 00000 n \n").join("");
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return out;
}

test("a document address opens its notebook in reader view, replacing itself", async ({ page, app }) => {
  const folder = mkdtempSync(join(tmpdir(), "stackmere-shell-"));
  try {
    const file = join(folder, `shell-${Date.now()}.pdf`);
    writeFileSync(file, onePagePdf());
    const [imported] = await app.invoke("import_documents", { paths: [file] });
    const documentId = imported.document.id;

    await openLibrary(page, app);
    await page.evaluate((id) => history.pushState({}, "", `/document/${id}?page=3&from=search&view=map`), documentId);
    await page.evaluate(() => window.dispatchEvent(new PopStateEvent("popstate")));
    await page.waitForURL((url) => url.pathname.startsWith("/notebook/"));
    const address = new URL(page.url());
    const notebook = await app.invoke("resolve_document_notebook", { documentId });
    assert.equal(address.pathname, `/notebook/${notebook.id}`);
    assert.equal(address.searchParams.get("view"), "reader");
    assert.equal(address.searchParams.get("doc"), documentId);
    assert.equal(address.searchParams.get("page"), "3");
    assert.equal(address.searchParams.get("from"), "search");
    // The document address itself is gone from the history.
    await page.goBack();
    await page.waitForURL((url) => url.pathname === "/library");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("a document that cannot be resolved shows the backend's text", async ({ page, app }) => {
  await page.goto(app.pageUrl("/document/no-such-document"));
  await page.getByRole("alert").getByText("not found", { exact: false }).waitFor();
});

// The e-book reader against books made to hurt it: whatever a section
// holds, the page neither crashes nor stops, and the rest of the book
// stays readable.
import assert from "node:assert/strict";
import { strToU8, unzipSync, zipSync } from "fflate";
import { test } from "./harness.mjs";
import { uniqueText } from "./library_fixtures.mjs";
import { buildEpub, importInNotebook, waitFor } from "./reader_fixtures.mjs";

/** Whether some book frame's body text includes `text`. */
async function frameShows(page, text) {
  for (const frame of page.frames()) {
    if (frame === page.mainFrame()) continue;
    if (await frame.evaluate((t) => document.body?.textContent?.includes(t) ?? false, text).catch(() => false)) return true;
  }
  return false;
}

test("epub reader: a section nested thousands of levels deep shows its text without crashing the page; find reaches its bottom", async ({ page, app, pageErrors }) => {
  const tag = uniqueText("nested");
  const levels = 3000;
  const book = buildEpub({
    title: `Nested ${tag}`,
    identifier: tag,
    toc: [
      { label: "Deep", href: "c1.xhtml" },
      { label: "After", href: "c2.xhtml" },
    ],
    sections: [
      { id: "c1", title: "Deep", body: `<h1>Deep</h1><p>${tag} above</p>` + "<div>".repeat(levels) + `${tag} at the bottom` + "</div>".repeat(levels) },
      { id: "c2", title: "After", body: `<h1>After</h1><p>${tag} next section</p>` },
    ],
  });
  const opened = await importInNotebook(app, "nested.epub", book);
  let crashed = false;
  page.on("crash", () => (crashed = true));
  await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
  await waitFor(async () => crashed || (await frameShows(page, `${tag} at the bottom`)), "the deep section's text");
  assert.equal(crashed, false, "the page crashed");
  // The match lies below the depth the section is shown at; its place must
  // be one the shown section has.
  await page.getByRole("button", { name: "Find in document" }).click();
  await page.getByLabel("Find in document…").fill(`${tag} at the bottom`);
  await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
  await page.getByRole("button", { name: /at the bottom/ }).click();
  await page.waitForTimeout(500);
  assert.deepEqual(pageErrors, []);
  await page.getByRole("tab", { name: "Contents" }).click();
  await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: "After" }).click();
  await waitFor(async () => crashed || (await frameShows(page, `${tag} next section`)), "the section after it");
  assert.equal(crashed, false, "the page crashed");
});

/** The XHTML of a section whose one paragraph is `megabytes` MB of spaces:
 * a few hundred kilobytes once deflated. */
function inflatingSection(megabytes) {
  const head = strToU8('<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>B</title></head><body><p>');
  const tail = strToU8("</p></body></html>");
  const bytes = new Uint8Array(head.length + megabytes * 1024 * 1024 + tail.length).fill(32);
  bytes.set(head);
  bytes.set(tail, bytes.length - tail.length);
  return bytes;
}

/** `zip` with the uncompressed size of the file `name` declared as `size`
 * in its local header and in the directory. */
function declaringSize(zip, name, size) {
  const out = Buffer.from(zip);
  for (let at = 0; at + 46 <= out.length; at++) {
    const signature = out.readUInt32LE(at);
    const local = signature === 0x04034b50;
    if (!local && signature !== 0x02014b50) continue;
    const nameAt = at + (local ? 30 : 46);
    const nameLength = out.readUInt16LE(at + (local ? 26 : 28));
    if (out.toString("latin1", nameAt, nameAt + nameLength) === name) out.writeUInt32LE(size, at + (local ? 22 : 24));
  }
  return out;
}

for (const { what, lies } of [
  { what: "whose first section inflates to 300 MB", lies: false },
  { what: "whose first section declares 100 bytes and inflates to 300 MB", lies: true },
]) {
  test(`epub reader: a book ${what} opens at the next one, finds in it, and refuses the jump`, async ({ page, app, pageErrors }) => {
    const tag = uniqueText("bomb");
    const good = buildEpub({
      title: `Bomb ${tag}`,
      identifier: tag,
      toc: [
        { label: "Bomb", href: "c1.xhtml" },
        { label: "Fine", href: "c2.xhtml" },
      ],
      sections: [
        { id: "c1", title: "Bomb", body: "<p>placeholder</p>" },
        { id: "c2", title: "Fine", body: `<h1>Fine</h1><p>${tag} readable words.</p>` },
      ],
    });
    const files = unzipSync(new Uint8Array(good));
    files["OEBPS/c1.xhtml"] = inflatingSection(300);
    let book = Buffer.from(zipSync(files, { level: 1 }));
    if (lies) book = declaringSize(book, "OEBPS/c1.xhtml", 100);
    // Deflating took seconds: let the client see the connections the
    // backend closed meanwhile before it sends on one of them.
    await new Promise((resolve) => setImmediate(resolve));
    const opened = await importInNotebook(app, "bomb.epub", book);
    let crashed = false;
    page.on("crash", () => (crashed = true));
    await page.goto(app.pageUrl(`/notebook/${opened.notebook.id}?doc=${opened.document.id}&view=reader`));
    await waitFor(async () => crashed || (await frameShows(page, `${tag} readable`)), "the section after the bomb");
    assert.equal(crashed, false, "the page crashed");
    await page.getByRole("button", { name: "Find in document" }).click();
    await page.getByLabel("Find in document…").fill(`${tag} readable`);
    await page.getByRole("status").filter({ hasText: "1 match" }).waitFor();
    await page.getByRole("tab", { name: "Contents" }).click();
    await page.getByRole("tabpanel", { name: "Contents" }).getByRole("button", { name: "Bomb" }).click();
    await page.getByText("OEBPS/c1.xhtml in the book's file unpacks to more than 64 MB").first().waitFor();
    assert.ok(await frameShows(page, `${tag} readable`), "the reader left its place");
    // Where the header lied, the engine's one try at the section fails with the reason.
    assert.deepEqual(new Set(pageErrors), new Set(lies ? ["OEBPS/c1.xhtml in the book's file unpacks to more than 64 MB"] : []));
  });
}

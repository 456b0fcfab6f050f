import assert from "node:assert/strict";
import { test } from "./harness.mjs";

const healthy = (page) => page.getByTestId("health").filter({ hasText: "ok (schema v22)" }).waitFor();

// Every way into the page lands on the library and reaches the backend.
for (const entry of ["/", "/index.html", "/library"]) {
  test(`opening ${entry} shows the library and the backend's health`, async ({ page, app, pageErrors }) => {
    await page.goto(app.pageUrl(entry));
    await healthy(page);
    assert.equal(await page.title(), "Stackmere");
    assert.equal(new URL(page.url()).pathname, "/library");
    assert.deepEqual(pageErrors, []);
  });
}

test("a reload keeps the connection without the token in the address", async ({ page, app }) => {
  await page.goto(app.pageUrl("/library"));
  await healthy(page);
  await page.goto(new URL("/library", app.url).toString());
  await healthy(page);
});

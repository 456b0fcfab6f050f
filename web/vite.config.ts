// Build and test configuration of the page.
//
// The page is served at the origin root in both places it runs (the window's
// stackmere://app/ and serve mode's http://127.0.0.1:PORT/), and routes use
// real paths (/notebook/…), so assets are addressed from the root: a relative
// base would break a reload on a nested route.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The window's content policy admits no inline script.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
    // A guard against a hung test, not a speed check: component tests in
    // jsdom can take seconds on a busy machine.
    testTimeout: 30_000,
  },
});

// Build and test configuration of the page.
//
// The page is served at the origin root in both places it runs (the window's
// stackmere://app/ and serve mode's http://127.0.0.1:PORT/), and routes use
// real paths (/notebook/…), so assets are addressed from the root: a relative
// base would break a reload on a nested route.
import { defineConfig } from "vitest/config";
import type { Plugin, Rolldown } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// Where the built page names the chunks of the PDF reader's early opening
// and of PDF.js (import/pdf_prefetch.ts preloads them): the bundler names a
// chunk only once it is written, so the names are put in afterwards.
const PDF_CODE_TOKEN = "@@pdf-code-chunks@@";

/** Writes the file names of the chunk holding `module` and of every chunk
 * it imports (the entry's own excepted), comma-separated, where the page's
 * code holds `PDF_CODE_TOKEN`. */
function pdfCodeChunkNames(module: string): Plugin {
  return {
    name: "stackmere-pdf-code-chunks",
    apply: "build",
    enforce: "post",
    generateBundle(_options, bundle) {
      const chunks = Object.values(bundle).filter((item): item is Rolldown.OutputChunk => item.type === "chunk");
      const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
      const holder = chunks.find((chunk) => chunk.moduleIds.some((id) => id.endsWith(module)));
      if (!holder) this.error(`no chunk holds ${module}`);
      const names = new Set<string>();
      const visit = (chunk: Rolldown.OutputChunk) => {
        if (chunk.isEntry || names.has(chunk.fileName)) return;
        names.add(chunk.fileName);
        for (const name of chunk.imports) {
          const imported = byName.get(name);
          if (imported) visit(imported);
        }
      };
      visit(holder);
      const naming = chunks.filter((chunk) => chunk.code.includes(PDF_CODE_TOKEN));
      // Without it the page would ask for a file named after the token.
      if (naming.length === 0) this.error(`no chunk holds ${PDF_CODE_TOKEN}`);
      for (const chunk of naming) chunk.code = chunk.code.replaceAll(PDF_CODE_TOKEN, [...names].join(","));
    },
  };
}

export default defineConfig(({ command }) => ({
  base: "/",
  plugins: [react(), tailwindcss(), pdfCodeChunkNames("/src/reader/pdf/pdf_preopen.ts")],
  // Empty outside a build (the development server and the tests).
  define: { __PDF_CODE_CHUNKS__: JSON.stringify(command === "build" ? PDF_CODE_TOKEN : "") },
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
}));

// Real books for the benchmarks, from Debian's documentation packages,
// fetched and unpacked once into a cache folder by the benchmark itself
// (never by `make test`): `apt-get download` and `dpkg -x`, no root needed.
//
//   STACKMERE_BENCH_CACHE   the cache folder (default ~/.cache/stackmere-bench)
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";

const cacheDir = () => process.env.STACKMERE_BENCH_CACHE ?? join(homedir(), ".cache", "stackmere-bench");

/** `file` from the unpacked `pkg`, fetched on first use; null with the
 * reason printed when the package cannot be had (no network, no apt). */
function packagedFile(pkg, file) {
  const root = join(cacheDir(), pkg);
  const path = join(root, file);
  if (existsSync(path)) return path;
  try {
    mkdirSync(root, { recursive: true });
    execFileSync("apt-get", ["download", pkg], { cwd: root, stdio: ["ignore", "ignore", "pipe"], timeout: 300_000 });
    const deb = readdirSync(root).find((name) => name.startsWith(`${pkg}_`) && name.endsWith(".deb"));
    if (!deb) throw new Error(`apt-get download left no ${pkg} package`);
    execFileSync("dpkg", ["-x", join(root, deb), root], { stdio: ["ignore", "ignore", "pipe"] });
    if (!existsSync(path)) throw new Error(`${pkg} has no ${file}`);
    return path;
  } catch (error) {
    const detail = error.stderr?.toString().trim() || error.message;
    console.log(`skipped: the real book ${file} of Debian's ${pkg} could not be had (${detail})`);
    return null;
  }
}

/** R's reference manual: about 2,400 pages with a deep outline, fonts and
 * figures (Debian's r-doc-pdf). */
export const rReferenceManual = () => packagedFile("r-doc-pdf", "usr/share/R/doc/manual/refman.pdf");

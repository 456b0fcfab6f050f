// The package document a book's container names, looked at before the
// engine reads it. The engine takes whatever file the container names and
// reads it as a package without asking what it is: a container that names
// itself, or a file that is no package, fails deep inside it with a
// message about reading properties of undefined. Here such a book is
// refused with a reason the reader can act on; everything else (a missing
// or unreadable file) is left to the engine, which names it.

export const CONTAINER_PATH = "META-INF/container.xml";
const CONTAINER_NS = "urn:oasis:names:tc:opendocument:xmlns:container";
const OPF_NS = "http://www.idpf.org/2007/opf";
const PACKAGE_TYPE = "application/oebps-package+xml";

function parsedXml(text: string): Document | null {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  return doc.getElementsByTagName("parsererror").length > 0 || !doc.documentElement ? null : doc;
}

/** Rejects with the reason when the package document named by the book's
 * container (read through `loadText`) is not one the engine can open. */
export async function checkBookPackage(loadText: (path: string) => Promise<string | null>): Promise<void> {
  const containerText = await loadText(CONTAINER_PATH);
  const container = containerText ? parsedXml(containerText) : null;
  if (!container) return;
  const rootfile = [...container.getElementsByTagNameNS(CONTAINER_NS, "rootfile")].find((el) => el.getAttribute("media-type") === PACKAGE_TYPE);
  const path = rootfile?.getAttribute("full-path");
  if (!path) return;
  if (path === CONTAINER_PATH) throw new Error(`${CONTAINER_PATH} names itself as the book's package document`);
  const packageText = await loadText(path);
  const opf = packageText ? parsedXml(packageText) : null;
  if (!opf) return;
  const root = opf.documentElement;
  if (root.localName !== "package" || root.namespaceURI !== OPF_NS) throw new Error(`${path}, which ${CONTAINER_PATH} names as the book's package document, is not one`);
  for (const part of ["manifest", "spine"]) {
    if (![...root.children].some((child) => child.localName === part && child.namespaceURI === OPF_NS)) {
      throw new Error(`The book's package document ${path} has no ${part}`);
    }
  }
}

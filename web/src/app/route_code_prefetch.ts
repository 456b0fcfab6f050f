// The first screen's code, asked for by the entry before React, the router
// and the app frame are loaded and evaluated (the longest part of the
// page's start), instead of by the router once they have run. The router
// later asks for the same modules and finds them loaded or on their way.
//
// Only the workspace, whose code (and the PDF reader's, when it shows one)
// stands between opening a book and its first page: the other screens are
// small and their start is not held up the same way.

/** True when `pathname` is a notebook's workspace. */
export function opensWorkspace(pathname: string): boolean {
  return /^\/notebook\/[^/]+\/?$/.test(pathname);
}

/** Starts loading the code of the screen at `pathname`; never waits and
 * never fails (the router loads it again and reports what goes wrong). */
export function prefetchRouteCode(pathname: string): void {
  if (!opensWorkspace(pathname)) return;
  void import("../workspace/WorkspaceScreen").catch(() => {});
}

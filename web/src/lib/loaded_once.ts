// Code loaded on first use and remembered: a chunk asked for by several
// places (a prefetch, the pane that shows it) is fetched once, and once in,
// it can be drawn straight away, without suspending for a turn as
// `React.lazy` does even for code already loaded.

export interface LoadedOnce<T> {
  /** Loads the value (once; later calls share the first load). A failed
   * load is forgotten, so the next call tries again. */
  load(): Promise<T>;
  /** The value once loaded, else null. */
  current(): T | null;
}

export function loadedOnce<T>(importer: () => Promise<T>): LoadedOnce<T> {
  let value: T | null = null;
  let loading: Promise<T> | null = null;
  return {
    load() {
      loading ??= importer().then(
        (loaded) => (value = loaded),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      );
      return loading;
    },
    current: () => value,
  };
}

// Async iteration of readable streams (`for await (const chunk of stream)`),
// which some web-view engines still lack. Added only where missing.

interface IterableStreamPrototype {
  getReader(): ReadableStreamDefaultReader<unknown>;
  cancel(reason?: unknown): Promise<void>;
  values?: unknown;
  [Symbol.asyncIterator]?: unknown;
}

interface StreamClass {
  prototype: IterableStreamPrototype;
}

function streamIterator(this: IterableStreamPrototype, options?: { preventCancel?: boolean }): AsyncIterableIterator<unknown> {
  const stream = this;
  const reader = stream.getReader();
  let released = false;
  const release = () => {
    if (!released) {
      released = true;
      reader.releaseLock();
    }
  };
  const iterator: AsyncIterableIterator<unknown> = {
    async next() {
      try {
        const result = await reader.read();
        if (result.done) release();
        return result.done ? { done: true, value: undefined } : { done: false, value: result.value };
      } catch (error) {
        release();
        throw error;
      }
    },
    async return(value?: unknown) {
      if (!released) {
        if (options?.preventCancel !== true) await reader.cancel(value);
        release();
      }
      return { done: true, value };
    },
    [Symbol.asyncIterator]() {
      return iterator;
    },
  };
  return iterator;
}

/** Adds `values` and the async iterator (the same function) to the stream
 * class's prototype when it has no async iterator; answers whether it did. */
export function polyfillStreamIteration(streamClass: StreamClass | undefined): boolean {
  if (!streamClass) return false;
  const prototype = streamClass.prototype;
  if (typeof prototype[Symbol.asyncIterator] === "function") return false;
  Object.defineProperty(prototype, "values", { value: streamIterator, writable: true, configurable: true });
  Object.defineProperty(prototype, Symbol.asyncIterator, { value: streamIterator, writable: true, configurable: true });
  return true;
}

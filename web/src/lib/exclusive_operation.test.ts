import { describe, expect, it } from "vitest";
import { createExclusiveOperation } from "./exclusive_operation";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe("createExclusiveOperation", () => {
  it("a second run on a busy guard answers at once without starting; the first completes", async () => {
    const changes: (string | null)[] = [];
    const guard = createExclusiveOperation((name) => changes.push(name));
    const first = deferred<string>();
    const firstRun = guard.run("import", () => first.promise);
    let secondStarted = false;
    const second = await guard.run("export", async () => {
      secondStarted = true;
      return "second";
    });
    expect(second).toBeUndefined();
    expect(secondStarted).toBe(false);
    expect(guard.running()).toBe("import");
    first.resolve("done");
    expect(await firstRun).toBe("done");
    expect(changes).toEqual(["import", null]);
    expect(guard.running()).toBeNull();
  });

  it("a failing run clears the guard and passes its error on", async () => {
    const changes: (string | null)[] = [];
    const guard = createExclusiveOperation((name) => changes.push(name));
    await expect(guard.run("restore", () => Promise.reject(new Error("io error: disk full")))).rejects.toThrow(
      "io error: disk full",
    );
    expect(changes).toEqual(["restore", null]);
    expect(await guard.run("restore", async () => 7)).toBe(7);
  });

  it("guards are independent", async () => {
    const a = createExclusiveOperation(() => {});
    const b = createExclusiveOperation(() => {});
    const hold = deferred<void>();
    const held = a.run("import", () => hold.promise);
    expect(await b.run("import", async () => "b ran")).toBe("b ran");
    hold.resolve();
    await held;
  });
});

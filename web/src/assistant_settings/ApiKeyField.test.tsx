// @vitest-environment jsdom
// The key field keeps what was typed until the save has answered: a refused
// save leaves the key there to send again, a stored one empties the field;
// and a keyring that could not be read is said to be so, not taken for "no
// key stored".
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { mount, unmountAll } from "../ui/testing/render";
import { ApiKeyField } from "./ApiKeyField";

let container: HTMLElement;

afterEach(unmountAll);

function field(): HTMLInputElement {
  return container.querySelector("input")!;
}

function saveButton(): HTMLButtonElement {
  return [...container.querySelectorAll("button")].find((button) => button.textContent === "Save")!;
}

/** Types `text` the way React sees a user's typing. */
function type(text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(field(), text);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** A save the test answers by hand. */
function pendingSave() {
  const sent: string[] = [];
  let answer: (stored: boolean) => void = () => {};
  const onSend = (key: string) => {
    sent.push(key);
    return new Promise<boolean>((resolve) => {
      answer = resolve;
    });
  };
  return { sent, onSend, answer: (stored: boolean) => act(async () => answer(stored)) };
}

describe("the API key field", () => {
  it.each<[string, boolean, string]>([
    ["a refused save keeps the typed key", false, "sk-typed"],
    ["a stored key empties the field", true, ""],
  ])("%s", async (_name, stored, left) => {
    const save = pendingSave();
    container = mount(<ApiKeyField hasApiKey={false} hostedRouter={false} onSend={save.onSend} />).container;
    expect(field().type).toBe("password");
    type("sk-typed");
    act(() => saveButton().click());
    expect(save.sent).toEqual(["sk-typed"]);
    expect(field().value).toBe("sk-typed");
    expect(saveButton().disabled).toBe(true);
    await save.answer(stored);
    expect(field().value).toBe(left);
  });

  it("says the keyring could not be read instead of claiming no key", () => {
    const save = pendingSave();
    container = mount(<ApiKeyField hasApiKey={false} keyringError="io error: the keyring is locked" hostedRouter={false} onSend={save.onSend} />).container;
    const alert = container.querySelector("[role=alert]");
    expect(alert?.textContent).toBe("Could not read the stored key: io error: the keyring is locked");
    expect(field().placeholder).not.toBe("Leave empty if not required");
  });
});

import { describe, expect, it } from "vitest";
import type { Voice } from "./engine";
import { ONLINE_VOICES } from "./online_voice_engine";
import { groupVoices, voiceDisplayName } from "./voices";

const local = (name: string, quality?: Voice["quality"]): Voice => ({ id: name, name, lang: "en-US", local: true, quality });

describe("groupVoices", () => {
  it("lists local voices premium, enhanced, default, each showing its plain name", () => {
    const voices = [local("Ava"), local("Zoe (Enhanced)", "enhanced"), local("Ava (Enhanced)", "enhanced"), local("Ava (Premium)", "premium"), local("Bo")];
    const { local: listed, remote } = groupVoices(voices);
    expect(listed.map((v) => v.name)).toEqual(["Ava (Premium)", "Ava (Enhanced)", "Zoe (Enhanced)", "Ava", "Bo"]);
    expect(listed.slice(0, 2).concat(listed[3]!).map(voiceDisplayName)).toEqual(["Ava", "Ava", "Ava"]);
    expect(remote).toEqual([]);
  });

  it("keeps a suffix that does not match the voice's quality", () => {
    expect(voiceDisplayName(local("Ava (Premium)", "default"))).toBe("Ava (Premium)");
  });

  it("sorts the online voices by name, Google Arabic first", () => {
    const { remote, local: none } = groupVoices([...ONLINE_VOICES]);
    expect(none).toEqual([]);
    expect(remote[0]!.name).toBe("Google Arabic");
    expect(remote).toHaveLength(18);
    expect(remote.map((v) => v.name)).toEqual([...remote.map((v) => v.name)].sort((a, b) => a.localeCompare(b)));
  });
});

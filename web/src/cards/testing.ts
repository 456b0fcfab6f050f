// A card record for tests: every field present, overridable.
export { makeCard } from "../ipc/testing/make_card";

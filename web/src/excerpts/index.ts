// The notebook's excerpts as a list (the workspace's Excerpts tab and the
// readers' sidebar).
export { ExcerptList, type ExcerptListProps } from "./ExcerptList";
export { excerptLocation, excerptSections, readingOrder, type ExcerptSection, type ExcerptSource } from "./excerpt_order";

import type { ReaderProps } from "../../workspace/reader_contract";

export function EpubReader(props: ReaderProps) {
  return <div data-testid="epub-reader">{props.document.title}</div>;
}

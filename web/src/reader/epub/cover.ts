// An e-book's cover as PNG: covers in other formats are re-encoded through
// a canvas, since the library keeps one PNG per document.

export async function coverPng(cover: Blob): Promise<Uint8Array> {
  if (cover.type === "image/png") return new Uint8Array(await cover.arrayBuffer());
  const bitmap = await createImageBitmap(cover);
  try {
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("could not draw the cover");
    context.drawImage(bitmap, 0, 0);
    const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    if (!png) throw new Error("could not encode the cover");
    return new Uint8Array(await png.arrayBuffer());
  } finally {
    bitmap.close();
  }
}

// The worker behind pdf_prefetch.ts: fetches one document and hands its
// bytes back (transferred, not copied), or null when the fetch failed.
self.onmessage = async (message: MessageEvent<string>) => {
  let bytes: ArrayBuffer | null = null;
  try {
    const response = await fetch(message.data);
    if (response.ok) bytes = await response.arrayBuffer();
  } catch {
    bytes = null;
  }
  self.postMessage(bytes, { transfer: bytes ? [bytes] : [] });
};

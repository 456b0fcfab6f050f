// The worker behind off_thread_json.ts: writes one value as JSON text per
// message and answers it as a Blob (read by reference, so the page's thread
// never copies or encodes the text) or as a string.
import type { JsonReply, JsonRequest } from "./off_thread_json";

self.onmessage = (message: MessageEvent<JsonRequest>) => {
  const { id, value, as } = message.data;
  let reply: JsonReply;
  try {
    const text = JSON.stringify(value);
    reply = { id, ok: true, json: as === "blob" ? new Blob([text], { type: "application/json" }) : text };
  } catch (error) {
    reply = { id, ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  self.postMessage(reply);
};

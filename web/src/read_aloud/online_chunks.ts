// The pieces a sentence is sent to the online voice in: the endpoint takes
// at most 200 characters a request, so words are packed into pieces of at
// most 200 UTF-16 code units and a longer word is sliced.

export const ONLINE_PIECE_LIMIT = 200;

/** Where to cut `word` at most `limit` code units in, never between the two
 * halves of a surrogate pair (the backend would receive a lone surrogate,
 * which is no character and cannot be encoded as UTF-8). */
function cutPoint(word: string, limit: number): number {
  const code = word.charCodeAt(limit - 1);
  const isHighSurrogate = code >= 0xd800 && code <= 0xdbff;
  return isHighSurrogate ? limit - 1 : limit;
}

export function chunkForOnlineVoice(text: string): string[] {
  const pieces: string[] = [];
  let current = "";
  for (const word of text.split(/\s+/).filter((w) => w !== "")) {
    if (current !== "" && current.length + 1 + word.length > ONLINE_PIECE_LIMIT) {
      pieces.push(current);
      current = "";
    }
    current = current === "" ? word : current + " " + word;
    while (current.length > ONLINE_PIECE_LIMIT) {
      const cut = cutPoint(current, ONLINE_PIECE_LIMIT);
      pieces.push(current.slice(0, cut));
      current = current.slice(cut);
    }
  }
  if (current !== "") pieces.push(current);
  return pieces.length > 0 ? pieces : [text];
}

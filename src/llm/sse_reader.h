// Reading a server-sent-event body as it arrives: an incremental UTF-8
// decoder that keeps a character whose bytes straddle two network pieces
// until it is whole, and the splitter that takes the payloads of complete
// "data:" lines out of a text buffer, leaving an unfinished last line for the
// next piece.
//
// What this file deliberately does not do: parse the payloads (the chat
// completion does), or know about event names, ids or retry fields; every
// line that is not a data line is skipped.
//
// Threading: values owned by one request; no shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stackmere::llm {

// Decodes a byte stream handed over in pieces into UTF-8 text. Each invalid
// sequence becomes one U+FFFD (the longest prefix of a well-formed sequence
// counts as one, as browsers and most decoders do); a well-formed prefix at
// the end of a piece is held back until the next piece completes it.
class Utf8StreamDecoder {
 public:
  // The text of `piece` that can be decoded now, always valid UTF-8.
  std::string decode(std::string_view piece);
  // Ends the stream: bytes still held back (an unfinished character) come out
  // as one U+FFFD; empty when nothing was held.
  std::string finish();

 private:
  std::string pending_;  // at most 3 bytes: a well-formed but unfinished sequence
};

// Takes every complete line (ended by U+000A) out of `buffer`, trims white
// space from both ends of each (a carriage return goes with it), and returns
// the remainders of the lines that begin with "data:" (case-sensitive),
// trimmed, skipping empty ones. Other lines (blank lines, comments, event
// names, ids) are dropped. The text after the last line break stays in
// `buffer`.
std::vector<std::string> split_sse_data_lines(std::string& buffer);

}  // namespace stackmere::llm

// See chat_records.h.
#include "repo/chat_records.h"

#include "base/repeated_keys.h"
#include "base/unicode_text.h"
#include "repo/record_json.h"

namespace stackmere::repo {

namespace {

// The record's keys, read back in any order; only the passage's heading may
// be missing.
bool read_citation(const Json& item, Citation& out) {
  if (!item.is_object()) return false;
  auto index = item.find("index");
  // The JSON parser keeps a whole number without a minus sign as unsigned, so -1, 1.5 and "1" all
  // fail here and the 64-bit read below cannot wrap.
  if (index == item.end() || !index->is_number_unsigned()) return false;
  Result<Passage> passage = passage_from_json(item);
  if (!passage.ok()) return false;
  // Nothing is written to `out` until both the index and the passage have been read, so a refused
  // item leaves it as it was.
  out.index = index->get<uint64_t>();
  out.passage = std::move(passage).value();
  return true;
}

}  // namespace

Json chat_thread_to_json(const ChatThread& thread) {
  Json out = Json::object();
  // Page contract: keys and order.
  append_field(out, "id", thread.id);
  append_field(out, "notebookId", thread.notebook_id);
  append_field(out, "title", thread.title);
  append_field(out, "scope", thread.scope);
  append_field(out, "chapter", json_text(thread.chapter));
  // Both arms are built as Json to give the conditional one type. The test is on presence, not
  // value, so a chapter starting at unit 0 is sent as 0 and not as null.
  append_field(out, "chapterStart", thread.chapter_start ? Json(*thread.chapter_start) : Json(nullptr));
  append_field(out, "chapterEnd", thread.chapter_end ? Json(*thread.chapter_end) : Json(nullptr));
  append_field(out, "documentId", json_text(thread.document_id));
  append_field(out, "createdAt", thread.created_at);
  append_field(out, "modifiedAt", thread.modified_at);
  return out;
}

Json citation_to_json(const Citation& citation) {
  Json out = Json::object();
  // Page contract and stored form: index first, then the passage's keys in order.
  append_field(out, "index", citation.index);
  Json passage = passage_to_json(citation.passage);
  // The passage keys go in beside the index rather than under a key of their own, which lets
  // read_citation hand the same object to passage_from_json. The values can be moved because
  // `passage` is a local copy.
  for (auto& [key, value] : passage.items()) out[key] = std::move(value);
  return out;
}

Json chat_message_to_json(const ChatMessage& message) {
  Json citations = Json::array();
  for (const Citation& citation : message.citations) citations.push_back(citation_to_json(citation));
  Json out = Json::object();
  // Page contract: keys and order.
  append_field(out, "id", message.id);
  append_field(out, "threadId", message.thread_id);
  append_field(out, "role", message.role);
  append_field(out, "content", message.content);
  append_field(out, "citations", std::move(citations));
  append_field(out, "createdAt", message.created_at);
  return out;
}

Result<std::optional<std::string>> encode_citations(const std::vector<Citation>& citations) {
  // Success with no value, not an error: append_chat_message binds it as NULL.
  if (citations.empty()) return std::optional<std::string>();
  Json list = Json::array();
  for (const Citation& citation : citations) list.push_back(citation_to_json(citation));
  try {
    // Serialising is the step that checks the text: dump throws on bytes that are not UTF-8, and
    // the catch turns that into an error result so no exception reaches the caller.
    return std::optional<std::string>(list.dump());
  } catch (const Json::exception& e) {
    return AppError::invalid_input(std::string("could not encode citations: ") + e.what());
  }
}

std::vector<Citation> decode_citations(std::string_view text) {
  // A key given twice would otherwise be read as its last value; the record
  // counts as unreadable instead.
  RepeatedKeyWatch watch;
  Json list = parse_watching_keys(text, watch);
  // The watch is filled during the parse, so it can only be asked afterwards.
  if (!watch.repeats().empty() || !list.is_array()) return {};
  std::vector<Citation> out;
  out.reserve(list.size());
  for (const Json& item : list) {
    Citation citation;
    // One unreadable element discards those already read: a good citation followed by one without
    // an index gives none, not one.
    if (!read_citation(item, citation)) return {};
    out.push_back(std::move(citation));
  }
  return out;
}

std::string thread_title_from(std::string_view content) {
  // Collapsing comes before clipping so that only characters that will be shown count towards the
  // limit. With 59 letters, a space and "bcd", the cut at 60 ends on the space, which is dropped,
  // leaving 59 letters and the ellipsis.
  return text::clip_with_ellipsis(text::collapse_whitespace(content), kThreadTitleChars);
}

}  // namespace stackmere::repo

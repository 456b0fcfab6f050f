// Language names, request forms, prompts and answer clean-up of translation
// through the model.
#include "translation/translation_prompt.h"

#include <array>
#include <utility>

#include "base/unicode_text.h"

namespace stackmere::translation {

namespace {

// The size has to follow the list: too many entries do not compile, and too few leave blank pairs
// at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kLanguageNames = {{
    {"en", "English"},
    {"ru", "Russian"},
    {"de", "German"},
    {"fr", "French"},
    {"es", "Spanish"},
    {"it", "Italian"},
    {"pt", "Portuguese"},
    {"pl", "Polish"},
    {"uk", "Ukrainian"},
    {"tr", "Turkish"},
    {"zh-CN", "Simplified Chinese"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
}};

// Searches only the input, continuing after each match, so inserted text is never searched again.
// `from` must not be empty, since an empty match would not move `at` forward.
std::string replace_all(std::string_view in, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  for (size_t hit = in.find(from); hit != std::string_view::npos; hit = in.find(from, at)) {
    out.append(in.substr(at, hit - at));
    out.append(to);
    at = hit + from.size();
  }
  out.append(in.substr(at));
  return out;
}

// Bytes outside A to Z stay as they are, including those of multi-byte UTF-8 characters.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// substr shortens the length when `s` is shorter than the prefix, so no size check is needed here.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  // The size test must come first, because the unsigned subtraction would wrap for a short `s`.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string language_display_name(std::string_view code) {
  for (const auto& [known, name] : kLanguageNames) {
    if (known == code) return std::string(name);
  }
  return std::string(code);
}

TranslationRequestForm resolve_translation_request(std::string_view request, std::string_view model) {
  if (request == "chat") return TranslationRequestForm::Chat;
  if (request == "prompt") return TranslationRequestForm::RawPrompt;
  return ascii_lower(model).find("translategemma") != std::string::npos ? TranslationRequestForm::RawPrompt
                                                                        : TranslationRequestForm::Chat;
}

std::string build_translation_prompt(std::string_view template_text, std::string_view text, std::string_view code,
                                     bool raw) {
  const std::string name = language_display_name(code);
  const std::string trimmed = text::trim(template_text);
  // The language goes in before the text, so a "{language}" inside the user's text stays as
  // written.
  if (!trimmed.empty()) return replace_all(replace_all(trimmed, "{language}", name), "{text}", text);

  std::string prompt = "You are a professional translator into " + name +
                       ". Your goal is to accurately convey the meaning and nuances of the original text while "
                       "adhering to " +
                       name + " grammar, vocabulary, and cultural sensitivities.\nProduce only the " + name +
                       " translation, without any additional explanations or commentary. Please translate the "
                       "following text into " +
                       name + ":\n\n\n" + std::string(text);
  if (!raw) return prompt;
  // Ends with an opened model turn, so the completion begins with the answer. "<end_of_turn>" is
  // also the stop string in raw_completion_body.
  return "<start_of_turn>user\n" + prompt + "<end_of_turn>\n<start_of_turn>model\n";
}

// The fence goes before the quotes, so a quoted answer inside a fence loses both.
std::string clean_translation_output(std::string_view answer) {
  constexpr std::string_view kFence = "```";
  std::string t = text::trim(answer);
  if (starts_with(t, kFence)) {
    t.erase(0, kFence.size());
    size_t line_break = t.find('\n');
    // Drops the rest of the opening line, such as a language tag. Without a line break the
    // remainder is the answer: "```Hallo```" becomes "Hallo```" here and "Hallo" after the loop.
    if (line_break != std::string::npos) t.erase(0, line_break + 1);
    while (ends_with(t, kFence)) t.erase(t.size() - kFence.size());
    // The quote test looks at the first and last characters, so the line break left before the
    // closing fence has to go first.
    t = text::trim(t);
  }
  // The second quote found must be the last character, so inner quotes leave the answer untouched.
  // The size test keeps a lone quote from counting as a pair.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"' && t.find('"', 1) == t.size() - 1) {
    t = t.substr(1, t.size() - 2);
  }
  // Trims once more for white space that stood inside the quotes.
  return text::trim(t);
}

}  // namespace stackmere::translation

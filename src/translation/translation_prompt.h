// What the model is asked when it translates: the display names of target
// languages, the choice between a chat request and a raw prompt with the
// TranslateGemma turn markers, the prompt itself (the user's template or the
// built-in translator prompt), and the clean-up of the model's answer.
//
// Threading: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace stackmere::translation {

// The name a prompt uses for `code` ("zh-CN" -> "Simplified Chinese");
// compared exactly; an unknown code is its own name.
std::string language_display_name(std::string_view code);

enum class TranslationRequestForm { Chat, RawPrompt };

// "chat" and "prompt" (exactly) choose their form; anything else chooses a
// raw prompt when the model's name, lower-cased in ASCII, contains
// "translategemma", and chat otherwise.
TranslationRequestForm resolve_translation_request(std::string_view request, std::string_view model);

// The prompt: the trimmed template with "{language}" and then "{text}"
// replaced (one pass each) when it is not blank, used as it stands for
// either form; otherwise the built-in translator prompt, wrapped in the turn
// markers for a raw prompt.
std::string build_translation_prompt(std::string_view template_text, std::string_view text, std::string_view code,
                                     bool raw);

// The answer without surrounding white space, a code fence (with its
// language tag line) or one pair of enclosing double quotes.
std::string clean_translation_output(std::string_view answer);

}  // namespace stackmere::translation

// Prompts and answer clean-up of translation through the model.
#include "translation/translation_prompt.h"

#include <gtest/gtest.h>

namespace stackmere::translation {
namespace {

// A different case or region is not matched to a near entry: "zh-cn" and "pt-BR" come back as
// given.
TEST(TranslationPrompt, LanguageNamesAreExactMatches) {
  EXPECT_EQ(language_display_name("zh-CN"), "Simplified Chinese");
  EXPECT_EQ(language_display_name("uk"), "Ukrainian");
  EXPECT_EQ(language_display_name("zh-cn"), "zh-cn");
  EXPECT_EQ(language_display_name("pt-BR"), "pt-BR");
}

TEST(TranslationPrompt, RequestFormFollowsSettingThenModelName) {
  struct Case {
    const char* request;
    const char* model;
    TranslationRequestForm form;
  };
  // The last case shows the exact comparison: "Chat" is not "chat", so the model's name decides
  // and gives a raw prompt. In the first two cases the setting overrules what the name would have
  // chosen.
  const Case cases[] = {
      {"chat", "translategemma-4b-it", TranslationRequestForm::Chat},
      {"prompt", "llama3", TranslationRequestForm::RawPrompt},
      {"auto", "translategemma-4b-it", TranslationRequestForm::RawPrompt},
      {"auto", "TranslateGemma-12B-IT", TranslationRequestForm::RawPrompt},
      {"auto", "gemma3", TranslationRequestForm::Chat},
      {"Chat", "TranslateGemma-12B-IT", TranslationRequestForm::RawPrompt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_translation_request(c.request, c.model), c.form) << c.request << " " << c.model;
  }
}

TEST(TranslationPrompt, BuiltInPromptAndItsRawWrapping) {
  const std::string expected =
      "You are a professional translator into German. Your goal is to accurately convey the meaning and nuances of "
      "the original text while adhering to German grammar, vocabulary, and cultural sensitivities.\n"
      "Produce only the German translation, without any additional explanations or commentary. Please translate "
      "the following text into German:\n\n\nHello";
  EXPECT_EQ(build_translation_prompt("", "Hello", "de", false), expected);
  // A template of white space alone counts as blank and gives the same built-in prompt.
  EXPECT_EQ(build_translation_prompt("  \n ", "Hello", "de", false), expected);
  // The wrapping only adds text before and after; the prompt between the markers stays identical.
  EXPECT_EQ(build_translation_prompt("", "Hello", "de", true),
            "<start_of_turn>user\n" + expected + "<end_of_turn>\n<start_of_turn>model\n");
}

TEST(TranslationPrompt, UserTemplateIsFilledOncePerPlaceholder) {
  struct Case {
    const char* template_text;
    const char* text;
    bool raw;
    const char* prompt;
  };
  // The first case loses its outer spaces and has both "{language}" places filled. The last has no
  // "{text}", and the text is not appended for it.
  const Case cases[] = {
      {" Into {language} ({language}): {text} ", "Hi", false, "Into Simplified Chinese (Simplified Chinese): Hi"},
      {"{text} -> {language}", "Hi", true, "Hi -> Simplified Chinese"},  // no turn markers for a template
      {"{text}", "say {language}", false, "say {language}"},            // inserted text is not searched again
      {"Translate into {language}.", "Hi", false, "Translate into Simplified Chinese."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_translation_prompt(c.template_text, c.text, "zh-CN", c.raw), c.prompt) << c.template_text;
  }
}

TEST(TranslationPrompt, CleanUpDropsFencesAndOnePairOfQuotes) {
  struct Case {
    const char* answer;
    const char* cleaned;
  };
  // The answer with six closing backticks needs two rounds of the fence loop. In the sentence with
  // inner quotes, the search from index 1 stops at the quote before Hallo, not at the last
  // character, so the outer pair stays. A bare fence and an empty pair of quotes both come out
  // empty, which translate_with_model reports as an error, while a single quote is kept as text.
  const Case cases[] = {
      {"  Hallo Welt \n", "Hallo Welt"},
      {"```text\nHallo\nWelt\n```", "Hallo\nWelt"},
      {"```Hallo```", "Hallo"},  // no line break: nothing is taken as a fence line
      {"```\nHallo\n``````", "Hallo"},
      {"\"Hallo Welt\"", "Hallo Welt"},
      {"\"Er sagte \"Hallo\"\"", "\"Er sagte \"Hallo\"\""},
      {"```", ""},
      {"\"\"", ""},
      {"\"", "\""},
  };
  // Prints the raw answer on failure, since the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(clean_translation_output(c.answer), c.cleaned) << c.answer;
}

}  // namespace
}  // namespace stackmere::translation

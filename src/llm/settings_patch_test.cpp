// Applying the settings form: preset switches with their saved endpoints,
// trimming and normalising, and the two checks.
#include "llm/settings_patch.h"

#include <gtest/gtest.h>

namespace stackmere::llm {
namespace {

// The form as the page sends it when showing `s` unchanged.
LlmSettingsPatch form_of(const LlmSettings& s) {
  // `api_key` is not copied, so it stays nullopt, which keeps the stored key; a test that changes
  // the key sets it after this call. A field added to the form has to be copied here too, or the
  // form no longer counts as unchanged.
  LlmSettingsPatch p;
  p.enabled = s.enabled;
  p.preset = s.preset;
  p.base_url = s.base_url;
  p.chat_model = s.chat_model;
  p.embedding_model = s.embedding_model;
  p.translation_model = s.translation_model;
  p.translation_prompt = s.translation_prompt;
  p.translation_request = s.translation_request;
  p.translation_provider = s.translation_provider;
  p.translation_preset = s.translation_preset;
  p.strict = s.strict;
  p.answer_language = s.answer_language;
  p.temperature = s.temperature;
  return p;
}

// Preset and base address keep their defaults, and `profiles` starts empty. The request style is
// "chat" rather than the default "auto", and the key is not empty, so a switch that carried either
// one over would show.
LlmSettings ollama_in_use() {
  LlmSettings s;
  s.chat_model = "qwen3:8b";
  s.embedding_model = "bge-m3";
  s.translation_request = "chat";
  s.api_key = "k-ollama";
  return s;
}

// The steps chain: `r`, the result of the first switch, is the current record for both later
// calls, so the saved ollama endpoint they restore is the one the first call stored.
TEST(SettingsPatch, SwitchingPresetsSavesAndRestoresEndpoints) {
  const LlmSettings start = ollama_in_use();

  // First switch to the router: its address from the form, nothing else.
  LlmSettingsPatch to_router = form_of(start);
  // No profile is saved for openrouter yet, so the address is taken from the form, trimmed. The
  // chat model set below is dropped, because the form still shows the values of the preset being
  // left.
  to_router.preset = "openrouter";
  to_router.base_url = " https://openrouter.ai/api/v1 ";
  to_router.chat_model = "not applied";
  auto routed = apply_settings_patch(start, to_router);
  ASSERT_TRUE(routed.ok());
  const LlmSettings& r = routed->settings;
  EXPECT_EQ(r.preset, "openrouter");
  EXPECT_EQ(r.base_url, "https://openrouter.ai/api/v1");
  EXPECT_EQ(r.chat_model, "");
  // A first switch leaves the request style empty, whereas a save that keeps the preset turns an
  // empty style into "auto".
  EXPECT_EQ(r.translation_request, "");
  EXPECT_EQ(r.api_key, "");
  // `start` had no profiles at all, so the switch itself stored this one. It covers the whole
  // endpoint, key included, and that is what makes the way back possible.
  EXPECT_EQ(r.profiles.at("ollama"), active_endpoint(start));
  EXPECT_EQ(r.profiles.at("openrouter"), active_endpoint(r));
  // The active key is empty here only because the new preset has none. The flag must stay false,
  // since a true one makes the later write delete the preset's entry from the credential store.
  EXPECT_FALSE(routed->key_cleared);

  // Back to ollama with some other address in the form: the saved one returns.
  LlmSettingsPatch back = form_of(r);
  // The form is built from `r`, so apart from the preset and the address it carries the router's
  // values; none of them may reach the ollama endpoint.
  back.preset = "ollama";
  back.base_url = "http://elsewhere:1/v1";
  auto restored = apply_settings_patch(r, back);
  ASSERT_TRUE(restored.ok());
  // Comparing whole endpoints covers the address, the models, the request style and the key
  // "k-ollama", which the form never contained.
  EXPECT_EQ(active_endpoint(restored->settings), active_endpoint(start));
  // Restoring a profile does not remove it: ollama and openrouter both remain, ready for the next
  // switch.
  EXPECT_EQ(restored->settings.profiles.size(), 2u);

  // A key given with a switch belongs to the preset entered.
  LlmSettingsPatch keyed = form_of(r);
  // This starts from `r` again, not from `restored`, so the ollama profile still holds "k-ollama"
  // and the form's key has to win over it.
  keyed.preset = "ollama";
  keyed.api_key = "  k-new ";
  auto with_key = apply_settings_patch(r, keyed);
  ASSERT_TRUE(with_key.ok());
  EXPECT_EQ(with_key->settings.api_key, "k-new");
  // The preset being left is saved with its own empty key. Storing the form's key there would send
  // one service's key to another after the next switch.
  EXPECT_EQ(with_key->settings.profiles.at("openrouter").api_key, "");
}

// Table of saves without a switch: `edit` changes one aspect of an unchanged form and `check`
// looks at the result. The lambdas capture nothing, which is what lets them convert to plain
// function pointers.
TEST(SettingsPatch, FieldsOfASaveThatKeepsThePreset) {
  struct Case {
    const char* name;
    void (*edit)(LlmSettingsPatch&);
    void (*check)(const PatchedSettings&);
  };
  // Unknown words fall back instead of failing: "Chat" becomes "auto" and "Model" becomes
  // "google", as case is not folded. Temperatures are clamped to 0 to 2, so 3.5 gives 2 and -1
  // gives 0.
  const Case cases[] = {
      {"request style compared exactly after trimming",
       [](LlmSettingsPatch& p) { p.translation_request = "Chat"; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.translation_request, "auto"); }},
      {"request style trimmed", [](LlmSettingsPatch& p) { p.translation_request = " prompt "; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.translation_request, "prompt"); }},
      {"empty request style", [](LlmSettingsPatch& p) { p.translation_request = ""; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.translation_request, "auto"); }},
      {"provider compared exactly", [](LlmSettingsPatch& p) { p.translation_provider = "Model"; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.translation_provider, "google"); }},
      {"provider trimmed", [](LlmSettingsPatch& p) { p.translation_provider = " model"; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.translation_provider, "model"); }},
      {"temperature above the range", [](LlmSettingsPatch& p) { p.temperature = 3.5f; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.temperature, 2.0f); }},
      {"temperature below the range", [](LlmSettingsPatch& p) { p.temperature = -1.0f; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.temperature, 0.0f); }},
      {"texts trimmed", [](LlmSettingsPatch& p) {
         // U+3000 is the ideographic space, so trimming has to know Unicode white space and not
         // just the ASCII blanks.
         p.chat_model = "\u3000m\n";
         p.translation_prompt = " To {language}: {text} ";
         p.answer_language = " French ";
         p.translation_preset = " lmstudio ";
       },
       [](const PatchedSettings& out) {
         EXPECT_EQ(out.settings.chat_model, "m");
         EXPECT_EQ(out.settings.translation_prompt, "To {language}: {text}");
         EXPECT_EQ(out.settings.answer_language, "French");
         EXPECT_EQ(out.settings.translation_preset, "lmstudio");
         // The starting record has no profiles, so this entry exists only because an ordinary save
         // also copies the active endpoint into its profile.
         EXPECT_EQ(out.settings.profiles.at("ollama"), active_endpoint(out.settings)) << "the profile follows edits";
       }},
      {"no key in the form keeps the stored one", [](LlmSettingsPatch&) {},
       [](const PatchedSettings& out) {
         EXPECT_EQ(out.settings.api_key, "k-ollama");
         EXPECT_FALSE(out.key_cleared);
       }},
      {"a key of spaces clears it", [](LlmSettingsPatch& p) { p.api_key = "   "; },
       [](const PatchedSettings& out) {
         // A key that is present but blank differs from an absent one: "   " trims to "" and sets
         // the flag, while nullopt keeps "k-ollama".
         EXPECT_EQ(out.settings.api_key, "");
         EXPECT_TRUE(out.key_cleared);
       }},
      {"preset trimmed before comparing", [](LlmSettingsPatch& p) {
         // Compared untrimmed, " ollama " would count as another preset and the chat model would
         // be dropped as in a switch; "applied" arriving shows that it was an ordinary save.
         p.preset = " ollama ";
         p.chat_model = "applied";
       },
       [](const PatchedSettings& out) {
         EXPECT_EQ(out.settings.preset, "ollama");
         EXPECT_EQ(out.settings.chat_model, "applied");
       }},
      {"enabled without a chat model", [](LlmSettingsPatch& p) {
         // Being enabled demands a base address but no chat model, so the form can be saved before
         // a model is chosen.
         p.enabled = true;
         p.chat_model = "";
       },
       [](const PatchedSettings& out) { EXPECT_TRUE(out.settings.enabled); }},
      {"disabled with no address", [](LlmSettingsPatch& p) { p.base_url = " "; },
       [](const PatchedSettings& out) { EXPECT_EQ(out.settings.base_url, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LlmSettingsPatch patch = form_of(ollama_in_use());
    c.edit(patch);
    auto out = apply_settings_patch(ollama_in_use(), patch);
    // The result is dereferenced below only after this check. A failure ends the whole test, so
    // the cases after it do not run.
    ASSERT_TRUE(out.ok()) << out.error().message();
    c.check(*out);
  }
}

// Both checks look at the finished settings, after trimming and after any switch, not at the raw
// form.
TEST(SettingsPatch, Refusals) {
  // `message()` puts the error kind, "invalid input: ", in front of the text that the header
  // lists.
  const std::string prompt_text =
      "invalid input: the translation prompt must contain {text}, which is where the selected text goes";
  struct Case {
    const char* name;
    void (*edit)(LlmSettingsPatch&);
    std::string error;
  };
  const Case cases[] = {
      {"enabled with an address of spaces, switching too",
       [](LlmSettingsPatch& p) {
         // The custom preset has no saved profile, so its address comes from the form, and two
         // spaces trim to an empty one.
         p.enabled = true;
         p.preset = "custom";
         p.base_url = "  ";
       },
       "invalid input: a base URL is required"},
      {"template without {text}", [](LlmSettingsPatch& p) { p.translation_prompt = "Into {language}"; }, prompt_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LlmSettingsPatch patch = form_of(ollama_in_use());
    c.edit(patch);
    auto out = apply_settings_patch(ollama_in_use(), patch);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().message(), c.error);
  }

  // After a switch the restored profile's template is the one checked.
  LlmSettings s = ollama_in_use();
  // The form's own template is empty, which is accepted, so the refusal can come only from the
  // template restored with this profile. The settings are disabled, which keeps the address check
  // out of the way.
  LlmProfile saved;
  saved.base_url = "http://x";
  saved.translation_prompt = "no placeholder";
  s.profiles["custom"] = saved;
  LlmSettingsPatch patch = form_of(s);
  patch.preset = "custom";
  auto out = apply_settings_patch(s, patch);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message(), prompt_text);
}

}  // namespace
}  // namespace stackmere::llm

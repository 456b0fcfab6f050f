// The JSON form of a translation result.
#include "translation/translation_result.h"

namespace stackmere::translation {

Json translation_result_json(const TranslationResult& result) {
  Json json = Json::object();
  json["translatedText"] = result.translated_text;
  json["detectedSourceLanguage"] =
      result.detected_source_language ? Json(*result.detected_source_language) : Json(nullptr);
  json["engine"] = result.engine;
  return json;
}

}  // namespace stackmere::translation

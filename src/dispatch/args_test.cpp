// The argument reader against the real command table: the rejection texts the
// page sees, and the normalised values the bodies receive.
#include "dispatch/args.h"

#include <gtest/gtest.h>

#include "app/command_table.h"

namespace stackmere::args {
namespace {

// Finds the command's spec and runs read_args with the spec's own name and argument list, so the
// cases below depend on the real table: renaming an argument or changing its type or position
// there can change the texts expected here.
ReadArgs read(std::string_view command, std::string_view text) {
  const CommandSpec* spec = find_command(command);
  EXPECT_NE(spec, nullptr) << command;
  // EXPECT_NE records a failure but carries on, and ASSERT_NE can't be used in a function that
  // returns a value, so this check keeps the null spec from being dereferenced. The default result
  // has ok false and an empty rejection, so an unknown command also fails the text comparison of a
  // reject case.
  if (!spec) return {};
  return read_args(spec->name, spec->args, text);
}

// One call that must fail. The text is compared in full, including the argument and command names,
// so a case pins which argument was blamed as well as why.
struct RejectCase {
  const char* command;
  const char* args;
  const char* text;  // the whole rejection
};

// Pins which message wins when several could apply. "invalid type" means the JSON kind is wrong,
// "invalid value" that the kind fits but the range doesn't: for an unsigned limit, 2.5 gives the
// first and -1 the second. A required argument that is absent gets "missing required key", while
// one present as null goes on to its type's reader and gets "invalid type: null".
TEST(Args, RejectionTexts) {
  // The number cases turn on how the parser classifies the text. 1e3 is parsed as floating point,
  // so it is refused for i64 even though it is whole, and is printed as 1000.0.
  // 9223372036854775808 is 2^63, one above the i64 maximum; it is parsed as an unsigned integer
  // and fails the range check. In the positional cases ReviewOutcome has 9 fields: 8 elements run
  // out at the last field, which has no default, while 10 elements fill every field and then fail
  // the check for extras.
  const RejectCase cases[] = {
      // integers refuse fractions, exponent forms, strings, and values beyond i64
      {"record_reading_session",
       R"({"documentId":"d","startedAt":1.5,"endedAt":2,"activeMs":1,"listenedMs":0,"pagesRead":1})",
       "invalid args `startedAt` for command `record_reading_session`: invalid type: floating point `1.5`, expected i64"},
      {"reading_day_detail", R"({"dayOffsetMs":1e3,"day":1})",
       "invalid args `dayOffsetMs` for command `reading_day_detail`: invalid type: floating point `1000.0`, expected i64"},
      {"reading_day_detail", R"({"dayOffsetMs":0,"day":2.0})",
       "invalid args `day` for command `reading_day_detail`: invalid type: floating point `2.0`, expected i64"},
      {"reading_day_detail", R"({"dayOffsetMs":"x","day":1})",
       "invalid args `dayOffsetMs` for command `reading_day_detail`: invalid type: string \"x\", expected i64"},
      {"reading_day_detail", R"({"dayOffsetMs":9223372036854775808,"day":1})",
       "invalid args `dayOffsetMs` for command `reading_day_detail`: invalid value: integer `9223372036854775808`, expected i64"},
      // missing and null members
      {"list_cards", "{}",
       "invalid args `notebookId` for command `list_cards`: command list_cards missing required key notebookId"},
      {"list_cards", R"({"notebookId":null})",
       "invalid args `notebookId` for command `list_cards`: invalid type: null, expected a string"},
      {"delete_card", "[1,2]", "invalid args `id` for command `delete_card`: command delete_card missing required key id"},
      // the first unreadable argument in declared order is reported, whatever the text's order
      {"record_reading_session", R"({"startedAt":1.5,"documentId":5})",
       "invalid args `documentId` for command `record_reading_session`: invalid type: integer `5`, expected a string"},
      // booleans, numbers, unsigned
      {"set_card_collapsed", R"({"id":"c","collapsed":1})",
       "invalid args `collapsed` for command `set_card_collapsed`: invalid type: integer `1`, expected a boolean"},
      {"reparent_card", R"({"id":"c","sortOrder":"1"})",
       "invalid args `sortOrder` for command `reparent_card`: invalid type: string \"1\", expected f64"},
      {"synthesize_system_speech", R"({"text":"t","voice":"v","rate":true})",
       "invalid args `rate` for command `synthesize_system_speech`: invalid type: boolean `true`, expected f32"},
      {"retrieve_passages", R"({"question":"q","documentIds":[],"limit":-1})",
       "invalid args `limit` for command `retrieve_passages`: invalid value: integer `-1`, expected u64"},
      {"retrieve_passages", R"({"question":"q","documentIds":[],"limit":2.5})",
       "invalid args `limit` for command `retrieve_passages`: invalid type: floating point `2.5`, expected u64"},
      // lists
      {"restore_card", R"({"id":"c","childIds":"a"})",
       "invalid args `childIds` for command `restore_card`: invalid type: string \"a\", expected a sequence"},
      {"restore_card", R"({"id":"c","childIds":["a",1]})",
       "invalid args `childIds` for command `restore_card`: invalid type: integer `1`, expected a string"},
      {"restore_card", R"({"id":"c","childIds":{"a":1}})",
       "invalid args `childIds` for command `restore_card`: invalid type: map, expected a sequence"},
      {"create_notebook", R"({"title":["a"]})",
       "invalid args `title` for command `create_notebook`: invalid type: sequence, expected a string"},
      {"save_excerpt_image", R"({"png":[0,255,256]})",
       "invalid args `png` for command `save_excerpt_image`: invalid value: integer `256`, expected u8"},
      {"save_excerpt_image", R"({"png":[-1]})",
       "invalid args `png` for command `save_excerpt_image`: invalid value: integer `-1`, expected u8"},
      {"save_excerpt_image", R"({"png":"iVBOR"})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: string \"iVBOR\", expected a sequence"},
      {"save_excerpt_image", R"({"png":["1"]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: string \"1\", expected u8"},
      // records: shape, fields, positional form, repeated keys
      {"apply_review", R"({"cardId":"c","outcome":"x"})",
       "invalid args `outcome` for command `apply_review`: invalid type: string \"x\", expected struct ReviewOutcome"},
      {"apply_review", R"({"cardId":"c","outcome":null})",
       "invalid args `outcome` for command `apply_review`: invalid type: null, expected struct ReviewOutcome"},
      {"apply_review", R"({"cardId":"c","outcome":{"state":1,"due":2,"stability":1,"difficulty":1,"reps":1,"lapses":0}})",
       "invalid args `outcome` for command `apply_review`: missing field `rating`"},
      {"apply_review",
       R"({"cardId":"c","outcome":{"state":1.5,"due":2,"stability":1,"difficulty":1,"reps":1,"lapses":0,"rating":3}})",
       "invalid args `outcome` for command `apply_review`: invalid type: floating point `1.5`, expected i64"},
      {"apply_review", R"({"cardId":"c","outcome":[1,2,1.0,1.0,1,0,3,null]})",
       "invalid args `outcome` for command `apply_review`: invalid length 8, expected struct ReviewOutcome with 9 elements"},
      {"apply_review", R"({"cardId":"c","outcome":[1,2,1.0,1.0,1,0,3,null,null,4]})",
       "invalid args `outcome` for command `apply_review`: invalid length 10, expected fewer elements in array"},
      {"apply_review",
       R"({"cardId":"c","outcome":{"state":1,"state":2,"due":2,"stability":1,"difficulty":1,"reps":1,"lapses":0,"rating":3}})",
       "invalid args `outcome` for command `apply_review`: duplicate field `state`"},
      {"delete_card", R"({"id":"a","id":"b"})", "invalid args `id` for command `delete_card`: duplicate field `id`"},
      {"index_document_content", R"({"documentId":"d","pages":[[1,"t"]]})",
       "invalid args `pages` for command `index_document_content`: invalid length 2, expected struct PageText with 4 elements"},
      {"index_document_content", R"({"documentId":"d","pages":[[1,"t",null,true,5]]})",
       "invalid args `pages` for command `index_document_content`: invalid length 5, expected fewer elements in array"},
      {"index_document_content", R"({"documentId":"d","pages":[{"page":1,"text":"a"},{"page":2,"page":3,"text":"b"}]})",
       "invalid args `pages` for command `index_document_content`: duplicate field `page`"},
      {"index_document_content", R"({"documentId":"d","pages":[{"page":1,"text":"a","chapterStart":null}]})",
       "invalid args `pages` for command `index_document_content`: invalid type: null, expected a boolean"},
      {"index_document_content", R"({"documentId":"d","pages":{"page":1}})",
       "invalid args `pages` for command `index_document_content`: invalid type: map, expected a sequence"},
      {"create_chat_thread", R"({"notebookId":"n","documentId":"d","chapter":{"title":"t","unitStart":1}})",
       "invalid args `chapter` for command `create_chat_thread`: missing field `unitEnd`"},
      {"set_card_placements", R"({"notebookId":"n","members":[{"id":"a","sortOrder":1,"attachToGroup":null}]})",
       "invalid args `members` for command `set_card_placements`: invalid type: null, expected a boolean"},
      {"set_card_placements", R"({"notebookId":"n","members":[["a",null,1,null]]})",
       "invalid args `members` for command `set_card_placements`: invalid length 4, expected struct CardPlacementInput with 6 elements"},
      {"llm_explain", R"({"question":{"requestId":"r","text":"t","mode":"shout"}})",
       "invalid args `question` for command `llm_explain`: unknown variant `shout`, expected `explain` or `simplify`"},
      {"llm_explain", R"({"question":{"requestId":"r","text":"t","mode":1}})",
       "invalid args `question` for command `llm_explain`: invalid type: integer `1`, expected string or map"},
      {"save_llm_settings", R"({"patch":{"enabled":true}})",
       "invalid args `patch` for command `save_llm_settings`: missing field `preset`"},
      // the reader's quoting of strings
      {"create_notebook", R"({"title":5,"x":"ignored"})",
       "invalid args `title` for command `create_notebook`: invalid type: integer `5`, expected a string"},
      {"reading_day_detail", R"({"dayOffsetMs":"a\"b\\c\n\u0001é","day":1})",
       "invalid args `dayOffsetMs` for command `reading_day_detail`: invalid type: string \"a\\\"b\\\\c\\n\\u{1}é\", expected i64"},
  };
  for (const auto& c : cases) {
    ReadArgs out = read(c.command, c.args);
    // EXPECT rather than ASSERT, so one wrong text doesn't hide the cases after it. The arguments
    // are streamed because many cases share a command.
    EXPECT_FALSE(out.ok) << c.command << " " << c.args;
    EXPECT_EQ(out.rejection, c.text) << c.args;
  }
}

// Broken JSON is refused before any argument is looked at, so the rejection names the command
// alone and has no argument key in it.
TEST(Args, UnreadableTextIsRejected) {
  ReadArgs out = read("delete_card", "{\"id\":");
  EXPECT_FALSE(out.ok);
  // rfind with position 0 can match only at the start, so a result of 0 means the rejection begins
  // with this prefix, and anything else comes back as npos. The parser's own detail after "parse
  // error" is left open here.
  EXPECT_EQ(out.rejection.rfind("invalid args for command `delete_card`: parse error", 0), 0u) << out.rejection;
}

// One call that must succeed. The expected values are JSON text that is parsed and dumped again
// before the comparison, so spacing in them doesn't matter, but 3 and 3.0 remain different.
struct AcceptCase {
  const char* command;
  const char* args;
  const char* values;  // the normalised object the body receives
};

// Checks the shape a command body can rely on: each declared key is present, whatever the page
// left out, and undeclared keys are gone. Keys are expected in declared order even when the call
// used another; revert_review is sent logId before previous and gets previous first.
TEST(Args, NormalisedValues) {
  // Empty text skips the parser and counts as an empty object, and the array [1] has no members,
  // which is enough for a command with no arguments. The card placement sends 5 elements for 6
  // fields: the null in fifth place fills y, and attachToGroup, left off the end, takes its
  // default of false. The limit 18446744073709551615 is 2^64 - 1, the largest value an unsigned
  // argument accepts.
  const AcceptCase cases[] = {
      // every optional member present as null; unknown members dropped
      {"update_card", R"({"id":"c","bogus":1})",
       R"({"id":"c","displayTitle":null,"noteMd":null,"color":null,"excerptText":null,"inInbox":null})"},
      {"list_due_cards", "", R"({"notebookId":null,"tagId":null})"},
      {"list_due_cards", "{}", R"({"notebookId":null,"tagId":null})"},
      {"list_notebooks", "[1]", "{}"},
      // numbers accept integers and widen them
      {"record_reading_session",
       R"({"documentId":"d","startedAt":1,"endedAt":2,"activeMs":3,"listenedMs":-4,"pagesRead":3})",
       R"({"documentId":"d","startedAt":1,"endedAt":2,"activeMs":3,"listenedMs":-4,"pagesRead":3.0})"},
      {"retrieve_passages", R"({"question":"q","documentIds":["a"],"limit":18446744073709551615})",
       R"({"question":"q","documentIds":["a"],"limit":18446744073709551615,"keywordOnly":null})"},
      // records: keys in declared order, positional form, defaults
      {"index_document_content", R"({"documentId":"d","pages":[[1,"t",null],{"text":"u","page":2,"heading":"H"}]})",
       R"({"documentId":"d","pages":[{"page":1,"text":"t","heading":null,"chapterStart":false},)"
       R"({"page":2,"text":"u","heading":"H","chapterStart":false}]})"},
      {"set_card_placements", R"({"notebookId":"n","members":[["a",null,1,2.5,null]]})",
       R"({"notebookId":"n","members":[{"id":"a","parentCardId":null,"sortOrder":1.0,"x":2.5,"y":null,"attachToGroup":false}]})"},
      {"create_chat_thread", R"({"notebookId":"n","documentId":"d","chapter":null})",
       R"({"notebookId":"n","documentId":"d","chapter":null})"},
      {"create_chat_thread", R"({"notebookId":"n","documentId":"d","chapter":["T",1,9]})",
       R"({"notebookId":"n","documentId":"d","chapter":{"title":"T","unitStart":1,"unitEnd":9}})"},
      {"llm_explain", R"({"question":{"mode":{"simplify":null},"text":"t","requestId":"r"}})",
       R"({"question":{"requestId":"r","text":"t","mode":"simplify","source":null}})"},
      {"revert_review", R"({"cardId":"c","logId":"l","previous":[0,5,0,0,0,0,null]})",
       R"({"cardId":"c","previous":{"state":0,"due":5,"stability":0.0,"difficulty":0.0,"reps":0,"lapses":0,"lastReview":null},"logId":"l"})"},
      // a repeated key that the command does not read is ignored
      {"delete_card", R"({"id":"a","x":1,"x":2})", R"({"id":"a"})"},
  };
  for (const auto& c : cases) {
    ReadArgs out = read(c.command, c.args);
    // A rejected read leaves values as null, so comparing it would only add noise; the assert
    // stops the whole test and prints the rejection instead.
    ASSERT_TRUE(out.ok) << c.command << " " << c.args << ": " << out.rejection;
    // Compares dumped text because nlohmann's equality treats the integer 3 and the float 3.0 as
    // equal, which would hide a number stored as the wrong kind. A dump can't tell signed from
    // unsigned integers; NumbersKeepTheirKinds covers that.
    EXPECT_EQ(out.values.dump(), Json::parse(c.values).dump()) << c.args;
  }
}

// Byte lists are read straight into bytes while the text is parsed (never as
// a document of numbers); the page still sees the reader's usual texts, in
// declared order, and a syntax error anywhere still wins.
TEST(Args, ByteListsReadStraightIntoBytes) {
  // A bad byte is remembered during the parse and reported only when the loop over the declared
  // arguments reaches its key. So a png of [256] with an id of 5 is blamed on id, which is
  // declared first, and a repeated png is reported before its bytes are considered. Within one
  // list the first bad element counts: [1,300,-1] reports 300. In the text with 256 and a trailing
  // comma, the syntax error at column 16, the closing brace, hides the byte error.
  const RejectCase rejected[] = {
      {"save_excerpt_image", R"({"png":[1,2.5]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: floating point `2.5`, expected u8"},
      {"save_excerpt_image", R"({"png":[1e2]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: floating point `100.0`, expected u8"},
      {"save_excerpt_image", R"({"png":[18446744073709551616]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: floating point `1.8446744073709552e19`, expected u8"},
      {"save_excerpt_image", R"({"png":[-0]})",
       "invalid args `png` for command `save_excerpt_image`: invalid value: integer `0`, expected u8"},
      {"save_excerpt_image", R"({"png":[7,[1],256]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: sequence, expected u8"},
      {"save_excerpt_image", R"({"png":[{"png":[1]},1]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: map, expected u8"},
      {"save_excerpt_image", R"({"png":[true]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: boolean `true`, expected u8"},
      {"save_excerpt_image", R"({"png":[null]})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: null, expected u8"},
      {"save_excerpt_image", R"({"png":null})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: null, expected a sequence"},
      {"save_excerpt_image", R"({"png":{"0":1}})",
       "invalid args `png` for command `save_excerpt_image`: invalid type: map, expected a sequence"},
      {"save_excerpt_image", R"({"x":{"png":[1]}})",
       "invalid args `png` for command `save_excerpt_image`: command save_excerpt_image missing required key png"},
      {"save_excerpt_image", R"({"png":[1],"png":[2]})",
       "invalid args `png` for command `save_excerpt_image`: duplicate field `png`"},
      {"save_document_cover", R"({"png":[256],"id":5})",
       "invalid args `id` for command `save_document_cover`: invalid type: integer `5`, expected a string"},
      {"save_document_cover", R"({"id":"d","png":[1,300,-1]})",
       "invalid args `png` for command `save_document_cover`: invalid value: integer `300`, expected u8"},
      {"save_excerpt_image", R"({"png":[1,2)",
       "invalid args for command `save_excerpt_image`: parse error at line 1, column 12: syntax error while parsing "
       "array - unexpected end of input; expected ']'"},
      {"save_excerpt_image", R"({"png":[1,256],})",
       "invalid args for command `save_excerpt_image`: parse error at line 1, column 16: syntax error while parsing "
       "object key - unexpected '}'; expected string literal"},
      {"save_excerpt_image", R"({"png":[1,{"a":]]})",
       "invalid args for command `save_excerpt_image`: parse error at line 1, column 16: syntax error while parsing "
       "value - unexpected ']'; expected '[', '{', or a literal"},
  };
  for (const auto& c : rejected) {
    ReadArgs out = read(c.command, c.args);
    EXPECT_FALSE(out.ok) << c.args;
    EXPECT_EQ(out.rejection, c.text) << c.args;
  }
  // No command field, since each of these texts is read as save_excerpt_image, whose png argument
  // is a byte list.
  struct Accepted { const char* args; std::vector<uint8_t> bytes; };
  // Only a top-level key that is exactly png is read as bytes: png2 may hold 300, and a png inside
  // x may be a string, without causing an error. An empty array must give an empty binary value,
  // not null.
  const Accepted accepted[] = {
      {R"({"png":[0,137,255]})", {0, 137, 255}},
      {R"( { "png" : [ 1 , 2 ] , "png2":[300] } )", {1, 2}},
      {R"({"png":[]})", {}},
      {R"({"x":{"png":"a"},"png":[9]})", {9}},
  };
  for (const auto& c : accepted) {
    ReadArgs out = read("save_excerpt_image", c.args);
    ASSERT_TRUE(out.ok) << c.args << ": " << out.rejection;
    // Must come before get_binary, which throws on a value of another type. If the key were
    // absent, operator[] would insert a null, and this check would catch that too.
    ASSERT_TRUE(out.values["png"].is_binary()) << c.args;
    // nlohmann's binary type derives from the byte vector and adds an optional subtype. The cast
    // views the base part without copying, so only the bytes are compared.
    EXPECT_EQ(static_cast<const std::vector<uint8_t>&>(out.values["png"].get_binary()), c.bytes) << c.args;
  }

  // Every byte value, in a text shaped as the page writes it, comes through
  // as the bytes themselves, and the other arguments as before.
  std::vector<uint8_t> every(4096);
  // 37 is odd, so each run of 256 indexes passes through all 256 byte values, and 4096 entries
  // hold each value 16 times. Adding i / 256 shifts each run by one (index 0 gives 0, index 256
  // gives 1), so no two runs are alike and a dropped or swapped block would show.
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<uint8_t>(i * 37 + i / 256);
  // A byte vector converts to a JSON array of numbers, not to a binary value, so the dump below is
  // a plain number list that the reader has to turn back into bytes.
  Json page_args = {{"id", "doc-1"}, {"png", every}};
  ReadArgs cover = read("save_document_cover", page_args.dump());
  ASSERT_TRUE(cover.ok) << cover.rejection;
  EXPECT_EQ(cover.values["id"], "doc-1");
  EXPECT_EQ(static_cast<const std::vector<uint8_t>&>(cover.values["png"].get_binary()), every);
}

// Covers what a dump can't show clearly: the stored number kind, the 32-bit rounding, and the
// difference between a defaulted field and an optional one.
TEST(Args, NumbersKeepTheirKinds) {
  ReadArgs patch = read("save_llm_settings",
                        R"({"patch":{"enabled":false,"preset":"p","baseUrl":"u","chatModel":"c","embeddingModel":"e",)"
                        R"("strict":true,"temperature":0.1}})");
  ASSERT_TRUE(patch.ok) << patch.rejection;
  // A const operator[] in nlohmann doesn't insert and requires the key to exist. The lookups below
  // rely on the reader having filled in each declared field, including those missing from the
  // text.
  const Json& p = patch.values["patch"];
  // Exact equality is intended: 0.1 rounded to 32 bits and widened again differs from the double
  // 0.1, so a reader that skipped the narrowing would fail here.
  EXPECT_EQ(p["temperature"].get<double>(), static_cast<double>(0.1f));  // narrowed to 32 bits
  EXPECT_EQ(p["translationModel"], "");                                 // absent: empty
  EXPECT_TRUE(p["apiKey"].is_null());

  ReadArgs session = read("record_reading_session",
                          R"({"documentId":"d","startedAt":1,"endedAt":2,"activeMs":3,"listenedMs":4,"pagesRead":3})");
  ASSERT_TRUE(session.ok);
  EXPECT_TRUE(session.values["startedAt"].is_number_integer());
  // The parser stores a non-negative integer such as 1 as unsigned, and is_number_integer is true
  // for both kinds, so the line above alone would pass without read_integer's conversion to
  // int64_t. This line proves the conversion took place.
  EXPECT_FALSE(session.values["startedAt"].is_number_unsigned());
  // The text has a bare 3, so a float here shows that the Number type widens integers.
  EXPECT_TRUE(session.values["pagesRead"].is_number_float());
}

// The cases sit on both sides of the limits where format_float changes between plain and exponent
// notation, and cover zero and a negative value.
TEST(Args, FloatTexts) {
  // With kk as the decimal exponent plus one, plain notation holds for kk from -4 to 16.
  // 1234500000000000.0 has kk 16, so its digits 12345 get 11 zeros and ".0"; 1e16 has kk 17 and
  // keeps its exponent. At the small end, 1e-5 has kk -4 and becomes "0." with four zeros and a 1,
  // while 1e-6 has kk -5 and stays as it is.
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},          {3.0, "3.0"},          {1000.0, "1000.0"},   {-0.5, "-0.5"},
      {0.0, "0.0"},          {1e300, "1e300"},      {1.5e-7, "1.5e-7"},   {0.001234, "0.001234"},
      {1e-5, "0.00001"},     {1e-6, "1e-6"},        {1e16, "1e16"},       {1234500000000000.0, "1234500000000000.0"},
      {123456789012345680.0, "1.2345678901234568e17"}, {0.1, "0.1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text) << value;
}

}  // namespace
}  // namespace stackmere::args

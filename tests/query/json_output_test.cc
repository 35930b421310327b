// JSON Lines output read back by the tests' strict parser: every string
// survives, 8-bit text keeps its bytes, and the parser itself refuses what
// JSON does not allow.
#include "query/json_output.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/json_parser.h"

namespace {

using testsupport::JsonValue;
using testsupport::ParseJson;

// The line is passed without its newline. A parse error is reported with EXPECT because the ASSERT
// macros return without a value and cannot be used in a function that returns one.
JsonValue Parsed(const std::string& line) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(ParseJson(line, &value, &error)) << error << "\n" << line;
  return value;
}

TEST(JsonOutput, Utf8IsToldFromOtherBytes) {
  // The refused sequences include some with well-formed lead and continuation bytes. C0 AF would
  // decode to 2F, which fits in one byte; ED A0 80 to D800, a surrogate; and F4 90 80 80 to
  // 110000, one past the last code point.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xE2\x80\x9CLet\xE2\x80\x9D", true},          // curly quotes
      {"\xF0\x9F\x93\x96", true},                      // four bytes
      {"\xC3\xA9", true},
      {"\xE9", false},                                 // Latin-1 e acute
      {"\xC3", false},                                 // cut short
      {"\xC0\xAF", false},                             // overlong
      {"\xE0\x80\xAF", false},                         // overlong
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"\x80", false},
      {"ok\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(query::IsValidUtf8(c.first), c.second) << testing::PrintToString(c.first);
}

TEST(JsonOutput, EveryStringIsReadBackAsWritten) {
  std::string everyAscii;
  // The loop starts at 1; NUL has its own text below, built with an explicit length of 6 because a
  // plain C string would end after its third character.
  for (int c = 1; c < 128; ++c) everyAscii += static_cast<char>(c);
  const std::vector<std::string> texts = {
      "",           "John 3:16",        "quote \" and backslash \\", "tab\tcr\rlf\n",
      everyAscii,   std::string("nul\0in", 6), "\xE2\x80\x9CLet there be light\xE2\x80\x9D", "\xF0\x9F\x93\x96",
  };
  for (const std::string& text : texts) {
    query::JsonObject object;
    object.AddText("text", text);
    // Only the final newline is cut off. Any newline within the text must have been escaped, or
    // the strict parser would refuse the raw control character.
    JsonValue v = Parsed(object.Line().substr(0, object.Line().size() - 1));
    ASSERT_EQ(v.type, JsonValue::Type::kObject);
    // This must stop the test when the key is absent, since the next line dereferences the
    // pointer.
    ASSERT_NE(v.Find("text"), nullptr);
    EXPECT_EQ(v.Find("text")->text, text);
    EXPECT_EQ(v.Find("bytes"), nullptr) << "valid UTF-8 needs no bytes";
  }
}

TEST(JsonOutput, EightBitTextKeepsEveryByte) {
  // An 8-bit text: "Caf\xE9 \x80" with a valid sequence beside it.
  std::string text = "Caf\xE9 \x80 \xC3\xA9";
  query::JsonObject object;
  object.AddText("text", text);
  std::string line = object.Line();
  ASSERT_EQ(line.back(), '\n');
  JsonValue v = Parsed(line.substr(0, line.size() - 1));
  // Each byte that is not UTF-8 is the character of the same value.
  EXPECT_EQ(v.Find("text")->text, "Caf\xC3\xA9 \xC2\x80 \xC3\xA9");
  // The text alone cannot be turned back: the lone E9 and the real pair C3 A9 both read as the
  // same character there. The extra key settles it with two hex digits a byte, so the nine bytes
  // give eighteen digits.
  ASSERT_NE(v.Find("bytes"), nullptr);
  EXPECT_EQ(v.Find("bytes")->text, "436166E9208020C3A9");
}

TEST(JsonOutput, VerseObjectsAndOtherValues) {
  std::string out;
  // The flag asks for the reference and a null pointer leaves the text out, so the three calls
  // cover each of them alone and a number for which no reference exists.
  query::AppendJsonVerse(out, 26137, true, nullptr);
  std::string text = "For God so loved the world";
  query::AppendJsonVerse(out, 26137, false, &text);
  query::AppendJsonVerse(out, 40000, true, nullptr);  // beyond the canon: no ref
  query::JsonObject other;
  other.AddNumber("n", -5);
  other.AddBool("yes", true);
  other.AddBool("no", false);
  other.AddStrings("list", {"a", "b\"c"});
  other.AddStrings("none", {});
  // The object goes into the same buffer after the verses, so the loop below also checks that each
  // record ends its own line.
  other.AppendLine(out);
  std::vector<JsonValue> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // Without this stop a missing newline would loop for ever: npos + 1 wraps to 0 and the scan
    // would start again from the beginning.
    ASSERT_NE(end, std::string::npos);
    lines.push_back(Parsed(out.substr(start, end - start)));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  // The keys are compared as a list, so their order is checked as well as their presence.
  EXPECT_EQ(lines[0].Keys(), (std::vector<std::string>{"verse", "ref"}));
  // Comparing the number's text, not its value, also fixes how it is written: 26137.0 would fail.
  EXPECT_EQ(lines[0].Find("verse")->numberText, "26137");
  EXPECT_EQ(lines[0].Find("ref")->text, "John 3:16");
  EXPECT_EQ(lines[1].Keys(), (std::vector<std::string>{"verse", "text"}));
  EXPECT_EQ(lines[1].Find("text")->text, text);
  EXPECT_EQ(lines[2].Keys(), (std::vector<std::string>{"verse"}));
  EXPECT_EQ(lines[3].Find("n")->number, -5);
  EXPECT_TRUE(lines[3].Find("yes")->boolean);
  EXPECT_FALSE(lines[3].Find("no")->boolean);
  ASSERT_EQ(lines[3].Find("list")->items.size(), 2u);
  EXPECT_EQ(lines[3].Find("list")->items[1].text, "b\"c");
  // An empty list is still written under its key; if it were left out, Find would have nothing to
  // return here.
  EXPECT_TRUE(lines[3].Find("none")->items.empty());
}

// The parser the tests rely on refuses what is not JSON.
TEST(JsonParser, RefusesWhatJsonDoesNotAllow) {
  // Beyond broken syntax, the parser must refuse raw control characters, half a surrogate pair, a
  // key given twice and bytes that are not UTF-8. A laxer parser would let faulty output pass the
  // tests above.
  const std::vector<std::string> bad = {
      "",          "{",            "{\"a\":1,}",       "[1,]",          "{a:1}",         "{\"a\" 1}",
      "01",        "1.",           "-",                "1e",            "\"tab\tin\"",   "\"\\x\"",
      "\"\\u12\"", "\"\\ud800\"",  "\"\\udc00\"",      "\"\xE9\"",      "\"cut",         "{\"a\":1}x",
      "tru",       "nul",          "{\"a\":1,\"a\":2}", "[1 2]",         "'a'",           "\"\xC0\xAF\"",
  };
  for (const std::string& text : bad) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(text, &v, &error)) << testing::PrintToString(text);
  }
  // These are near neighbours of the refused texts: a zero alone or before a point, blanks around
  // tokens, and both surrogate halves together.
  const std::vector<std::string> good = {"{}", "[]", " {\"a\" : [1, -2.5e3, true, false, null, \"x\"]} ",
                                         "\"\\ud83d\\udcd6\"", "0", "-0.5"};
  for (const std::string& text : good) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(text, &v, &error)) << text << ": " << error;
  }
  JsonValue v;
  std::string error;
  // The pair joins into one character: 3D shifted left by 10 bits, plus D6, plus 10000 gives
  // 1F4D6, which is the four bytes F0 9F 93 96 in UTF-8.
  ASSERT_TRUE(ParseJson("\"\\ud83d\\udcd6\\u00e9\\n\"", &v, &error));
  EXPECT_EQ(v.text, "\xF0\x9F\x93\x96\xC3\xA9\n");
}

}  // namespace

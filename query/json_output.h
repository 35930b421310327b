// JSON Lines for scripts: one object a line, strings escaped as JSON asks,
// text that is not valid UTF-8 (an 8-bit database) kept whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace query {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// Appends the bytes as a JSON string, quotes included. Valid UTF-8 is
// written as it is, with '"', '\' and control characters escaped; bytes
// that are not valid UTF-8 are each written as the character of the same
// value (U+0080 to U+00FF), so pass only text known to be valid, or use
// JsonObject::AddText, which records the bytes beside it.
void AppendJsonString(std::string& out, std::string_view bytes);

// The upper-case hexadecimal digits of the bytes.
std::string HexBytes(const std::string& bytes);

// One JSON object built key by key, in the order added.
class JsonObject {
 public:
  void AddString(const char* key, const std::string& value);
  void AddNumber(const char* key, long long value);
  void AddBool(const char* key, bool value);
  void AddStrings(const char* key, const std::vector<std::string>& values);
  // A text that may come from an 8-bit database: as a string, and when its
  // bytes are not valid UTF-8, with "bytes": their hexadecimal digits, so
  // that no byte is lost.
  void AddText(const char* key, const std::string& bytes);
  // Appends the object and a line end.
  void AppendLine(std::string& out) const;
  std::string Line() const;

 private:
  void Key(const char* key);
  std::string body_;
};

// The object of one verse: "verse" and, when the database has the canon,
// "ref"; "text" (and "bytes" for an 8-bit text) when `text` is given.
void AppendJsonVerse(std::string& out, std::uint16_t verse, bool canon, const std::string* text);

}  // namespace query

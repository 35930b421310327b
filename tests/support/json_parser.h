// A small strict JSON parser (RFC 8259) for the tests of JSON output: it
// accepts exactly one value with optional white space around it, rejects
// everything the grammar does not allow (trailing commas, bare control
// characters in strings, invalid UTF-8, lone surrogate escapes, leading
// zeros, duplicate keys) and decodes strings to UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string numberText;  // the number as written
  std::string text;        // a string's value, in UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

  // The member of an object with that key, nullptr when there is none.
  const JsonValue* Find(const std::string& key) const;
  std::vector<std::string> Keys() const;
};

// Parses `text` as one JSON value. On failure returns false and says where
// and why in *error.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

// Parses every line of JSON Lines output (each line one value, each ended
// by a line end). False with the line's number and the reason in *error.
bool ParseJsonLines(const std::string& text, std::vector<JsonValue>* values, std::string* error);

}  // namespace testsupport

// A strict JSON parser for tests of JSON Lines output: RFC 8259 without
// extensions (no comments, no trailing commas, no leading zeros, no bare
// control characters, strings of valid UTF-8 with paired surrogates).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in their order

  // The member of an object named `name`; nullptr when there is none.
  const JsonValue* Find(const std::string& name) const;
};

// Parses one whole JSON text (white space around it allowed). False with
// the place and reason in *error.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);

// Parses every line of JSON Lines output (each line one value, each ended
// by a line end). False with the line's number and the reason in *error.
bool ParseJsonLines(std::string_view text, std::vector<JsonValue>* values, std::string* error);

}  // namespace testsupport

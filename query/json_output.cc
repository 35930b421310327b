// JSON Lines output.
#include "query/json_output.h"

#include "query/versification.h"

namespace query {

namespace {

// Indexed with a value of 0 to 15, so callers shift or mask a byte down to four bits first.
const char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  // The cast keeps bytes above 0x7F from being negative where char is signed; the range tests
  // below depend on it.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char c = byte(at);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // Lead bytes C0 and C1 fall through to the refusal below, since they could only begin overlong
  // forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong form
    if (c == 0xED) high = 0x9F;  // no surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // This test comes before any read past the lead byte, so a sequence cut off by the end of the
  // text counts as malformed.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendEscape(std::string& out, unsigned value) {
  out += "\\u00";
  out += kHex[(value >> 4) & 15];
  out += kHex[value & 15];
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // A length other than 0 is at least 1, so the loop moves on; an empty string passes as valid.
    std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    std::size_t length = Utf8SequenceLength(bytes, at);
    if (length > 1) {
      out.append(bytes, at, length);
      at += length;
      continue;
    }
    // From here on the step is one byte, already held in `c`. A length of 0 can only mean a byte
    // of 0x80 or more, so the tests after the first branch see ASCII alone.
    ++at;
    if (length == 0) {
      // A byte of an 8-bit text: the character of the same value, in UTF-8.
      out += static_cast<char>(0xC0 | (c >> 6));
      // Two bytes are enough for 0x80 to 0xFF: 0xE9 gives 0xC3 from its top two bits and 0xA9 from
      // its low six.
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string HexBytes(const std::string& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char b : bytes) {
    auto c = static_cast<unsigned char>(b);
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

void JsonObject::Key(const char* key) {
  // An empty body_ marks the first key, which opens the brace. The closing brace is not stored
  // here but added by AppendLine, which also supplies the opening one for an object without keys.
  body_ += body_.empty() ? "{" : ",";
  AppendJsonString(body_, key);
  body_ += ':';
}

void JsonObject::AddString(const char* key, const std::string& value) {
  Key(key);
  AppendJsonString(body_, value);
}

void JsonObject::AddNumber(const char* key, long long value) {
  Key(key);
  body_ += std::to_string(value);
}

void JsonObject::AddBool(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
}

void JsonObject::AddStrings(const char* key, const std::vector<std::string>& values) {
  Key(key);
  body_ += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) body_ += ',';
    AppendJsonString(body_, values[i]);
  }
  body_ += ']';
}

void JsonObject::AddText(const char* key, const std::string& bytes) {
  AddString(key, bytes);
  if (!IsValidUtf8(bytes)) AddString("bytes", HexBytes(bytes));
}

void JsonObject::AppendLine(std::string& out) const {
  out += body_.empty() ? std::string("{") : body_;
  out += "}\n";
}

std::string JsonObject::Line() const {
  std::string line;
  AppendLine(line);
  return line;
}

void AppendJsonVerse(std::string& out, std::uint16_t verse, bool canon, const std::string* text) {
  JsonObject object;
  object.AddNumber("verse", verse);
  // The range test leaves verse 0 and numbers past the canon without a "ref" instead of asking for
  // their reference.
  if (canon && verse >= 1 && verse <= kCanonVerses) object.AddString("ref", ReferenceText(verse));
  if (text != nullptr) object.AddText("text", *text);
  object.AppendLine(out);
}

}  // namespace query

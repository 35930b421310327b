// The strict JSON parser: recursive descent over the bytes, every step
// checked against the end of the text.
#include "tests/support/json_parser.h"

#include <cstdlib>

namespace testsupport {

namespace {

// Serves one document: at_ only moves forward and error_ is never cleared. Methods return false
// once Fail has been called, and their callers return at once, so at_ stays where the parse
// stopped.
class Parser {
 public:
  // Only a reference is kept, so the text must outlive the parser.
  explicit Parser(const std::string& text) : text_(text) {}

  bool ParseDocument(JsonValue* value, std::string* error) {
    SkipBlanks();
    // The comma operator skips trailing blanks before the end is tested, and only if the value was
    // good.
    bool ok = ParseValue(value, 0) && (SkipBlanks(), at_ == text_.size() || Fail("text after the value"));
    // The position is taken here rather than in Fail, which works because nothing moves at_ after
    // a failure.
    if (!ok) *error = error_ + " at byte " + std::to_string(at_);
    return ok;
  }

 private:
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  // The '\0' at the end matches no character the grammar looks for, so callers can test Peek
  // without testing for the end first.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  void SkipBlanks() {
    while (!AtEnd() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }

  bool Literal(const char* word) {
    std::string w = word;
    // compare shortens its range at the end of the text, so a cut word is unequal. It would throw
    // only for at_ beyond the end, which does not occur.
    if (text_.compare(at_, w.size(), w) != 0) return Fail("unknown literal");
    at_ += w.size();
    return true;
  }

  bool ParseValue(JsonValue* value, int depth) {
    // Bounds the recursion. The document itself has depth 0, so 65 nested arrays are accepted and
    // the 66th is refused.
    if (depth > 64) return Fail("nesting too deep");
    if (AtEnd()) return Fail("a value is missing");
    char c = Peek();
    if (c == '{') return ParseObject(value, depth);
    if (c == '[') return ParseArray(value, depth);
    if (c == '"') {
      value->type = JsonValue::Type::kString;
      return ParseString(&value->text);
    }
    if (c == 't' || c == 'f') {
      value->type = JsonValue::Type::kBool;
      value->boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value->type = JsonValue::Type::kNull;
      return Literal("null");
    }
    // Whatever starts no other value ends here, so ParseNumber also reports stray characters, such
    // as the bracket in "[1,]".
    return ParseNumber(value);
  }

  bool ParseObject(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kObject;
    ++at_;
    SkipBlanks();
    // An empty object is accepted only here; after a comma the loop insists on another key, which
    // rules out trailing commas.
    if (Peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      if (Peek() != '"') return Fail("a key must be a string");
      std::string key;
      if (!ParseString(&key)) return false;
      // Compares decoded keys, and does so before the value is parsed, so the reported position is
      // just behind the repeated key.
      if (value->Find(key) != nullptr) return Fail("duplicate key " + key);
      SkipBlanks();
      if (Peek() != ':') return Fail("':' expected");
      ++at_;
      SkipBlanks();
      JsonValue member;
      // Depth travels as an argument and needs no undoing on the way out.
      if (!ParseValue(&member, depth + 1)) return false;
      value->members.emplace_back(key, member);
      SkipBlanks();
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      if (Peek() == '}') {
        ++at_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool ParseArray(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kArray;
    ++at_;
    SkipBlanks();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      JsonValue item;
      if (!ParseValue(&item, depth + 1)) return false;
      value->items.push_back(item);
      SkipBlanks();
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      if (Peek() == ']') {
        ++at_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Walks the grammar first, so that strtod later gets only text that is a JSON number in full.
  bool ParseNumber(JsonValue* value) {
    std::size_t start = at_;
    if (Peek() == '-') ++at_;
    if (!IsDigit(Peek())) return Fail("a value is missing");
    if (Peek() == '0') {
      ++at_;
      // "0", "-0" and "0.5" pass; "01" is refused here by name instead of failing later as
      // leftover text.
      if (IsDigit(Peek())) return Fail("a number with a leading zero");
    } else {
      while (IsDigit(Peek())) ++at_;
    }
    if (Peek() == '.') {
      ++at_;
      if (!IsDigit(Peek())) return Fail("digits expected after '.'");
      while (IsDigit(Peek())) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!IsDigit(Peek())) return Fail("digits expected in the exponent");
      while (IsDigit(Peek())) ++at_;
    }
    value->type = JsonValue::Type::kNumber;
    // The spelling is kept beside the double because the conversion loses it: 1.0 and 1 give the
    // same number. A value too large for a double, such as 1e999, is still accepted and becomes
    // infinity.
    value->numberText = text_.substr(start, at_ - start);
    value->number = std::strtod(value->numberText.c_str(), nullptr);
    return true;
  }

  // Picks the shortest form for the code point. For 0x1F600 the last branch gives 0xF0, 0x9F,
  // 0x98, 0x80. The caller has already joined or refused surrogates.
  static void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool Hex4(unsigned long* code) {
    // Checked once for all four digits, so the loop may read without testing for the end.
    if (at_ + 4 > text_.size()) return Fail("a \\u escape is cut short");
    unsigned long v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[at_++];
      // Each digit moves the earlier ones up by four bits: "20AC" grows as 0x2, 0x20, 0x20A,
      // 0x20AC.
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<unsigned long>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<unsigned long>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<unsigned long>(c - 'A' + 10);
      } else {
        return Fail("a \\u escape needs four hexadecimal digits");
      }
    }
    *code = v;
    return true;
  }

  // Expects at_ just behind the backslash. The short escapes return from the switch; only 'u' goes
  // on below it.
  bool ParseEscape(std::string* out) {
    if (AtEnd()) return Fail("an escape is cut short");
    char c = text_[at_++];
    switch (c) {
      case '"': *out += '"'; return true;
      case '\\': *out += '\\'; return true;
      case '/': *out += '/'; return true;
      case 'b': *out += '\b'; return true;
      case 'f': *out += '\f'; return true;
      case 'n': *out += '\n'; return true;
      case 'r': *out += '\r'; return true;
      case 't': *out += '\t'; return true;
      case 'u': break;
      default: return Fail("an unknown escape");
    }
    unsigned long code = 0;
    if (!Hex4(&code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      // The second half must follow directly as another escape; near the end of the text the
      // shortened range compares unequal.
      if (text_.compare(at_, 2, "\\u") != 0) return Fail("a lone high surrogate");
      at_ += 2;
      unsigned long low = 0;
      if (!Hex4(&low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low one");
      // D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    // An escaped zero is appended as a real zero byte, so the result should be read by its size
    // and not as a C string.
    AppendUtf8(*out, code);
    return true;
  }

  // One UTF-8 sequence copied from the text, checked to be well formed.
  bool CopyUtf8(std::string* out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    unsigned char c = byte(at_);
    std::size_t length = 0;
    // Range allowed for the second byte. Narrowing it for four lead bytes excludes bad code points
    // without decoding them: E0 and F0 would otherwise allow overlong forms, ED surrogates, and F4
    // values above 0x10FFFF. ED A0 80, for example, fails because 0xA0 is above 0x9F.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return Fail("a byte that is not UTF-8");
    }
    // Has to come before any byte behind the first is read.
    if (at_ + length > text_.size()) return Fail("a UTF-8 sequence is cut short");
    if (byte(at_ + 1) < low || byte(at_ + 1) > high) return Fail("a malformed UTF-8 sequence");
    // Starts at 2 because the second byte was tested above against its own range.
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(at_ + i) < 0x80 || byte(at_ + i) > 0xBF) return Fail("a malformed UTF-8 sequence");
    }
    out->append(text_, at_, length);
    at_ += length;
    return true;
  }

  // Callers make sure that at_ is on the opening quote. Text is appended to `out`, which has to be
  // empty at the start and may hold a partial string after a failure.
  bool ParseString(std::string* out) {
    ++at_;  // the opening quote
    for (;;) {
      if (AtEnd()) return Fail("a string is not closed");
      // Without the cast, bytes from 0x80 up could be negative and be taken for control
      // characters.
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c == '\\') {
        ++at_;
        if (!ParseEscape(out)) return false;
      } else if (c >= 0x80) {
        if (!CopyUtf8(out)) return false;
      } else {
        *out += static_cast<char>(c);
        ++at_;
      }
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

// Searches in order, and ParseObject relies on it to detect repeated keys. The pointer is valid
// until `members` changes.
const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

// Copies the keys in the order of the text, so a test can check the order of output; empty for a
// value that is not an object.
std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  for (const auto& member : members) keys.push_back(member.first);
  return keys;
}

// Resets `*value` first, so leftovers from an earlier parse cannot show up as duplicate keys.
// `*error` is left alone on success.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  Parser parser(text);
  return parser.ParseDocument(value, error);
}

bool ParseJsonLines(const std::string& text, std::vector<JsonValue>* values, std::string* error) {
  values->clear();
  std::size_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    const std::size_t end = text.find('\n', start);
    // A last line without its '\n' is refused even if its JSON is complete.
    if (end == std::string::npos) {
      *error = "line " + std::to_string(line) + " has no line end";
      return false;
    }
    JsonValue value;
    std::string why;
    if (!ParseJson(text.substr(start, end - start), &value, &why)) {
      *error = "line " + std::to_string(line) + ": " + why;
      return false;
    }
    values->push_back(std::move(value));
    start = end + 1;
  }
  return true;
}

}  // namespace testsupport

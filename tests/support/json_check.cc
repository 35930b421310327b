// A strict JSON parser for tests.
#include "tests/support/json_check.h"

#include <cstdlib>

namespace testsupport {

namespace {

// State of one parse. Value looks at the first byte and calls the matching method, and Array and
// Object call Value again for their contents. A method that returns false has recorded a reason
// through Fail, and its callers pass the false up without trying anything else.
struct Parser {
  std::string_view in;
  std::size_t at = 0;
  std::string error;
  int depth = 0;

  bool Fail(const std::string& why) {
    // Only the first reason is kept, with the position at that moment.
    if (error.empty()) error = "at " + std::to_string(at) + ": " + why;
    return false;
  }
  void SkipBlank() {
    while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r')) ++at;
  }
  bool Literal(std::string_view word) {
    // substr shortens its result at the end of the input, so a cut word such as "tru" simply
    // compares unequal.
    if (in.substr(at, word.size()) != word) return Fail("unknown literal");
    at += word.size();
    return true;
  }

  bool Hex4(unsigned* value) {
    // `at` never passes the end, so the subtraction cannot wrap around.
    if (in.size() - at < 4) return Fail("short \\u escape");
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = in[at++];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return Fail("bad hex digit in \\u escape");
      }
      *value = *value * 16 + digit;
    }
    return true;
  }

  // Encodes a code point in one to four bytes, with six bits in each byte after the first. For
  // 0x20AC the three-byte branch gives 0xE2, 0x82, 0xAC. Surrogates must be combined or refused
  // before the call.
  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }

  // One UTF-8 sequence starting at `at`, checked and copied.
  bool Utf8(std::string& out) {
    const unsigned char c = static_cast<unsigned char>(in[at]);
    std::size_t length = 0;
    unsigned cp = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only values past
    // 0x10FFFF. Two-byte sequences therefore need no range check after decoding.
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
      cp = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      cp = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      cp = c & 0x07u;
    } else {
      return Fail("invalid UTF-8 byte");
    }
    // Must precede the loop, which reads length - 1 further bytes unchecked.
    if (in.size() - at < length) return Fail("cut UTF-8 sequence");
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char d = static_cast<unsigned char>(in[at + k]);
      if ((d & 0xc0) != 0x80) return Fail("invalid UTF-8 continuation");
      cp = (cp << 6) | (d & 0x3fu);
    }
    // The lead byte alone does not exclude these. E0 80 80 decodes to 0, which is overlong, and ED
    // A0 80 decodes to 0xD800, a surrogate.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return Fail("overlong or surrogate UTF-8");
    out.append(in.substr(at, length));
    at += length;
    return true;
  }

  // Expects `at` on the opening quote and appends to `out` without clearing it, so callers pass an
  // empty string. After a failure `out` may hold the part decoded so far.
  bool String(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
      if (at >= in.size()) return Fail("unterminated string");
      // Unsigned, because where char is signed a byte from 0x80 up would be negative and look like
      // a control character.
      const unsigned char c = static_cast<unsigned char>(in[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c >= 0x80) {
        if (!Utf8(out)) return false;
        continue;
      }
      // Steps over either an ordinary character or the backslash; in the second case `at` is now
      // on the escape letter.
      ++at;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at >= in.size()) return Fail("unterminated escape");
      const char e = in[at++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(&cp)) return false;
          // A valid low surrogate is consumed together with its high one below, so one met here
          // stands alone.
          if (cp >= 0xdc00 && cp <= 0xdfff) return Fail("lone low surrogate");
          if (cp >= 0xd800 && cp <= 0xdbff) {
            unsigned low = 0;
            if (in.substr(at, 2) != "\\u") return Fail("lone high surrogate");
            at += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xdc00 || low > 0xdfff) return Fail("high surrogate without its low one");
            // Each half carries ten bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("unknown escape");
      }
    }
  }

  // Checks the grammar by hand because strtod accepts more than JSON does, such as hexadecimal and
  // "inf". Value sends every unrecognised first byte here, so stray characters end as "bad
  // number". The digits are copied to a std::string since strtod needs a terminating zero, which a
  // view does not promise.
  bool Number(double* value) {
    const std::size_t start = at;
    if (in[at] == '-') ++at;
    if (at >= in.size()) return Fail("cut number");
    // A zero ends the integer part. In "01" the number stops after the 0 and the caller then
    // refuses the 1.
    if (in[at] == '0') {
      ++at;
    } else if (in[at] >= '1' && in[at] <= '9') {
      while (at < in.size() && in[at] >= '0' && in[at] <= '9') ++at;
    } else {
      return Fail("bad number");
    }
    if (at < in.size() && in[at] == '.') {
      ++at;
      if (at >= in.size() || !(in[at] >= '0' && in[at] <= '9')) return Fail("bad fraction");
      while (at < in.size() && in[at] >= '0' && in[at] <= '9') ++at;
    }
    if (at < in.size() && (in[at] == 'e' || in[at] == 'E')) {
      ++at;
      if (at < in.size() && (in[at] == '+' || in[at] == '-')) ++at;
      if (at >= in.size() || !(in[at] >= '0' && in[at] <= '9')) return Fail("bad exponent");
      while (at < in.size() && in[at] >= '0' && in[at] <= '9') ++at;
    }
    *value = std::strtod(std::string(in.substr(start, at - start)).c_str(), nullptr);
    return true;
  }

  bool Value(JsonValue* value) {
    SkipBlank();
    if (at >= in.size()) return Fail("value expected");
    // Bounds the recursion, and so the stack. Scalars count as well: 200 nested arrays pass if the
    // innermost is empty, but a number inside it would be level 201.
    if (++depth > 200) return Fail("nested too deeply");
    bool ok = false;
    switch (in[at]) {
      case '{': ok = Object(value); break;
      case '[': ok = Array(value); break;
      case '"':
        value->type = JsonValue::Type::kString;
        ok = String(value->text);
        break;
      case 't':
        value->type = JsonValue::Type::kBool;
        value->boolean = true;
        ok = Literal("true");
        break;
      case 'f':
        // `boolean` is not written here and relies on the false of a fresh JsonValue.
        value->type = JsonValue::Type::kBool;
        ok = Literal("false");
        break;
      case 'n':
        value->type = JsonValue::Type::kNull;
        ok = Literal("null");
        break;
      default:
        value->type = JsonValue::Type::kNumber;
        ok = Number(&value->number);
    }
    --depth;
    return ok;
  }

  bool Array(JsonValue* value) {
    value->type = JsonValue::Type::kArray;
    ++at;
    SkipBlank();
    // The empty array is settled before the loop. Inside it a value must follow each comma, so
    // "[1,]" fails when Value meets the bracket.
    if (at < in.size() && in[at] == ']') {
      ++at;
      return true;
    }
    for (;;) {
      JsonValue item;
      if (!Value(&item)) return false;
      value->items.push_back(std::move(item));
      SkipBlank();
      if (at >= in.size()) return Fail("unterminated array");
      if (in[at] == ']') {
        ++at;
        return true;
      }
      if (in[at++] != ',') return Fail("',' or ']' expected");
    }
  }

  bool Object(JsonValue* value) {
    value->type = JsonValue::Type::kObject;
    ++at;
    SkipBlank();
    if (at < in.size() && in[at] == '}') {
      ++at;
      return true;
    }
    for (;;) {
      SkipBlank();
      // Also reached after a comma, which is what refuses a trailing one.
      if (at >= in.size() || in[at] != '"') return Fail("member name expected");
      std::string name;
      if (!String(name)) return false;
      SkipBlank();
      if (at >= in.size() || in[at++] != ':') return Fail("':' expected");
      JsonValue member;
      if (!Value(&member)) return false;
      for (const auto& existing : value->members) {
        if (existing.first == name) return Fail("duplicate member " + name);
      }
      value->members.emplace_back(std::move(name), std::move(member));
      SkipBlank();
      if (at >= in.size()) return Fail("unterminated object");
      if (in[at] == '}') {
        ++at;
        return true;
      }
      if (in[at++] != ',') return Fail("',' or '}' expected");
    }
  }
};

}  // namespace

// The pointer leads into `members` and is valid only while that vector is unchanged. Values that
// are not objects have no members and give nullptr.
const JsonValue* JsonValue::Find(const std::string& name) const {
  for (const auto& member : members) {
    if (member.first == name) return &member.second;
  }
  return nullptr;
}

// `*value` is reset first and may be partly filled after a failure; `*error` is written only on
// failure.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  Parser parser;
  parser.in = text;
  *value = JsonValue();
  if (!parser.Value(value)) {
    *error = parser.error;
    return false;
  }
  // Value stops right behind the value, so trailing blanks are skipped here and anything left over
  // is an error, as in "1 2".
  parser.SkipBlank();
  if (parser.at != text.size()) {
    *error = "at " + std::to_string(parser.at) + ": text after the value";
    return false;
  }
  return true;
}

// Empty text succeeds with no values, while a blank line fails because it holds no value. A '\r'
// before the line end passes as white space. After a failure the values of the earlier lines
// remain in `*values`.
bool ParseJsonLines(std::string_view text, std::vector<JsonValue>* values, std::string* error) {
  values->clear();
  std::size_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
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
    // After the last line end this equals text.size(), which ends the loop.
    start = end + 1;
  }
  return true;
}

}  // namespace testsupport

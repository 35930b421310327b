// VERSION.DAT, 1427 bytes of parameters (text kind, number tokens shown,
// wide tokens, case sensitivity, first number token, last verse, second
// section, first printed token) and, from byte 19, the keep-case flags and
// from byte 147 the 10-byte texts (length and up to 9 bytes) of the special
// tokens 0-127; ID.DAT, the identifier and CR LF.
#include <cstring>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

bool EncodeVersion(const DatabaseSpec& spec, const Layout& layout, Bytes* out, std::string* error) {
  Bytes& version = *out;
  version.assign(1427, '\0');
  version[1] = static_cast<char>(layout.textKind);
  version[3] = static_cast<char>(layout.numberTokensShown ? 1 : 0);
  version[5] = static_cast<char>(layout.wideTokens ? 1 : 0);
  version[6] = static_cast<char>(layout.caseSensitive ? 1 : 0);
  auto put16 = [&](std::size_t at, unsigned v) { platform::StoreU16(version, at, static_cast<std::uint16_t>(v)); };
  put16(7, layout.firstNumberToken);
  put16(9, static_cast<unsigned>(spec.verses.size()));
  put16(11, SecondSectionStart(spec, layout));
  put16(17, layout.firstPrintedToken);
  for (const auto& special : spec.specials) {
    if (special.first > 127 || special.second.text.size() > 9) {
      *error = "special token " + std::to_string(special.first) + ": tokens 0 to 127, texts up to 9 bytes";
      return false;
    }
    version[19 + special.first] = static_cast<char>(special.second.keepCase ? 1 : 0);
    std::size_t at = 147 + 10 * std::size_t{special.first};
    version[at] = static_cast<char>(special.second.text.size());
    std::memcpy(&version[at + 1], special.second.text.data(), special.second.text.size());
  }
  return true;
}

Bytes EncodeId(const Layout& layout) { return layout.id + "\r\n"; }

}  // namespace internal
}  // namespace dbwriter

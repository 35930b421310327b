// TEXT.DAT, the token bytes of every verse one run after the other, and
// TEXTNDX.DAT, its block index (32 verses to a block, entry size 35, 51 or
// 67 for 8-, 12- or 16-bit lengths).
#include <map>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

namespace {

// The tokens of one verse; false when an item has no token.
bool VerseTokens(const Verse& verse, const Layout& layout, const std::map<std::string, std::uint16_t>& tokenByPresented,
                 WrittenDatabase& w, std::vector<std::uint16_t>* tokens, std::string* error) {
  unsigned tokenLimit = layout.wideTokens ? 65535u : 32767u;
  for (const VerseItem& item : verse) {
    if (item.kind == VerseItem::kWord) {
      FoldedWord f = Fold(item, layout);
      // The scratch entry only receives the presented form, which is the key that EncodeVerses
      // gave the dictionary's words.
      WrittenEntry e;
      Present(f.stored, layout, e);
      // A control token goes just before the word it applies to; 0 means the word needs none.
      if (f.control != 0) tokens->push_back(f.control);
      // at() throws for a word the dictionary lacks, so w.dictionary must already cover these
      // verses under the same layout.
      tokens->push_back(tokenByPresented.at(e.presented));
    } else if (item.kind == VerseItem::kSpecial) {
      if (item.value > 127) {
        *error = "special tokens are 0 to 127";
        return false;
      }
      tokens->push_back(item.value);
    } else {
      // Summed as unsigned so that the limit is tested before narrowing: 30000 + 5000 = 35000
      // fails without wide tokens and passes with them.
      unsigned t = w.firstNumberToken + item.value;
      if (t > tokenLimit) {
        *error = "number " + std::to_string(item.value) + " is beyond the token range";
        return false;
      }
      tokens->push_back(static_cast<std::uint16_t>(t));
      // Indexing alone makes an entry for the number when it has none.
      w.numberVerses[item.value];
    }
  }
  return true;
}

}  // namespace

bool EncodeVerses(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, Bytes* text, Bytes* textndx,
                  std::string* error) {
  std::map<std::string, std::uint16_t> tokenByPresented;
  // Fillers get no key but still use up a token: entry 0 is 257, entry 2 is 259 even if entry 1 is
  // a filler.
  for (std::size_t e = 0; e < w.dictionary.size(); ++e)
    if (!w.dictionary[e].filler) tokenByPresented[w.dictionary[e].presented] = static_cast<std::uint16_t>(e + 257);
  std::vector<std::uint32_t> verseOffsets;
  std::vector<unsigned> verseLengths;
  for (const Verse& verse : spec.verses) {
    std::vector<std::uint16_t> tokens;
    if (!VerseTokens(verse, layout, tokenByPresented, w, &tokens, error)) return false;
    Bytes bytes = EncodeTokens(tokens, layout.wideTokens);
    // Taken before the bytes are appended, so it is where this verse starts.
    verseOffsets.push_back(static_cast<std::uint32_t>(text->size()));
    verseLengths.push_back(static_cast<unsigned>(bytes.size()));
    *text += bytes;
    w.verseTokens.push_back(tokens);
    w.verseBytes.emplace_back(bytes.begin(), bytes.end());
  }
  return EncodeBlockIndex(*textndx, layout.textndxEntrySize, verseOffsets, verseLengths, "verse", error);
}

}  // namespace internal
}  // namespace dbwriter

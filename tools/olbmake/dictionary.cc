// The dictionary: which spelling each word of the text is stored under, and
// the sorted entries that the tokens 257 and up name.
#include <map>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

FoldedWord Fold(const VerseItem& item, const Layout& layout) {
  FoldedWord f;
  const std::string& w = item.word;
  if (layout.caseSensitive || item.asWritten || w == "LORD" || w == "GOD") {
    f.stored = w;
    return f;
  }
  std::string lower = Lower(w);
  std::string upper = w;
  for (char& c : upper) c = platform::AsciiCapital(c);
  if (w == CapitalFirst(lower) && lower != w) {
    f.control = kCapitalFirstToken;
  } else if (w == upper && lower != w) {
    f.control = kAllCapitalsToken;
  } else if (platform::IsAsciiCapital(w[0])) {
    // Capitals inside the word are lost (ParseVerseText splits such words).
    f.control = kCapitalFirstToken;
  }
  // Whole spellings are shown as stored, so they are stored as looked up.
  f.stored = layout.compressedSpellings ? lower : CapitalFirst(lower);
  return f;
}

void Present(const std::string& stored, const Layout& layout, WrittenEntry& e) {
  e.stored = stored;
  e.presented = stored;
  e.spellingLength = static_cast<int>(stored.size());
  e.text = stored;
  if (!layout.compressedSpellings) return;
  if (!stored.empty() && platform::IsAsciiSmall(stored[0])) {
    e.spellingLength = -e.spellingLength;
    if (!layout.caseSensitive) {
      e.presented = CapitalFirst(stored);
      // The text restores the small letter unless the word reads LORD or GOD.
      e.text = (e.presented == "LORD" || e.presented == "GOD") ? e.presented : stored;
    }
  }
}

namespace {

// Adds a stored spelling to the dictionary keyed by its presented form;
// two spellings that would read alike cannot both be looked up.
bool AddWord(const std::string& stored, const Layout& layout, std::map<std::string, std::string>& storedByPresented,
             std::string* error) {
  if (stored.size() > 31) {
    *error = "word '" + stored + "' is longer than 31 characters";
    return false;
  }
  WrittenEntry e;
  Present(stored, layout, e);
  auto found = storedByPresented.find(e.presented);
  if (found != storedByPresented.end() && found->second != stored) {
    *error = "spellings '" + found->second + "' and '" + stored + "' would both read as '" + e.presented + "'";
    return false;
  }
  storedByPresented[e.presented] = stored;
  return true;
}

}  // namespace

bool BuildDictionary(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, std::string* error) {
  // Keyed by the presented spelling, so the entries come out sorted bytewise.
  std::map<std::string, std::string> storedByPresented;
  for (const Verse& verse : spec.verses)
    for (const VerseItem& item : verse)
      if (item.kind == VerseItem::kWord && !AddWord(Fold(item, layout).stored, layout, storedByPresented, error))
        return false;
  for (const std::string& extra : spec.extraWords)
    if (!AddWord(Fold(Word(extra), layout).stored, layout, storedByPresented, error)) return false;

  if (layout.xrefndxEntrySize == 7) {
    WrittenEntry filler;
    filler.filler = true;
    w.dictionary.push_back(filler);
  }
  for (const auto& entry : storedByPresented) {
    WrittenEntry e;
    Present(entry.second, layout, e);
    w.dictionary.push_back(e);
  }
  std::size_t entries = w.dictionary.size();
  unsigned tokenLimit = layout.wideTokens ? 65535u : 32767u;
  if (entries + 256 >= w.firstNumberToken || entries + 256 > tokenLimit || entries > 0xFFFF) {
    *error = "too many words (" + std::to_string(entries) + ") for the token range";
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace dbwriter

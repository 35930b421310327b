// XREF.DAT: the verse list of every dictionary entry (plain or packed, as
// the layout asks), then the packed verse lists of the numbers 1 up to the
// largest number in the text, which XREFNDXS.DAT indexes.
#include <algorithm>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {
namespace internal {

// Verses are walked in ascending order, so a look at the list's last element is enough to enter a
// verse once, however often the word stands in it.
void CollectVerseLists(WrittenDatabase& w) {
  std::size_t entries = w.dictionary.size();
  for (std::size_t v = 0; v < w.verseTokens.size(); ++v) {
    auto verse = static_cast<std::uint16_t>(v + 1);
    for (std::uint16_t t : w.verseTokens[v]) {
      std::vector<std::uint16_t>* list = nullptr;
      // Token 257 is entry 0, so token 260 goes to entry 3; lower tokens reach no list.
      if (t >= 257 && t < 257 + entries && t < w.firstNumberToken) {
        list = &w.dictionary[t - 257u].verses;
      } else if (t >= w.firstNumberToken) {
        list = &w.numberVerses[static_cast<std::uint16_t>(t - w.firstNumberToken)];
      }
      if (list != nullptr && (list->empty() || list->back() != verse)) list->push_back(verse);
    }
  }
}

// Call it after CollectVerseLists, whose test of the last element alone would not keep a merged
// list in order. On failure the numbers already merged stay changed.
bool MergeNumberedVerses(const DatabaseSpec& spec, WrittenDatabase& w, std::string* error) {
  for (const auto& item : spec.numberedVerses) {
    if (item.first == 0) {
      *error = "numbered verse lists are items 1 and up";
      return false;
    }
    // The number gets its entry even when it lists no verse, and so can raise the largest number
    // EncodeVerseLists writes up to.
    std::vector<std::uint16_t>& list = w.numberVerses[item.first];
    for (std::uint16_t v : item.second) {
      if (v == 0 || v > spec.verses.size()) {
        *error = "number " + std::to_string(item.first) + " lists verse " + std::to_string(v) +
                 ", which is not in the text";
        return false;
      }
      list.push_back(v);
    }
    // The text and the spec may name the same verse: 3, 7 joined with 7, 5 becomes 3, 5, 7.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return true;
}

// Gives 1793, or 1794 with compressed spellings.
std::uint32_t FixedListBase(const Layout& layout) {
  // Entry 0's list offset is made of the header bytes: format, 7, 0.
  return (layout.compressedSpellings ? 2u : 1u) | (7u << 8);
}

bool EncodeVerseLists(const Layout& layout, WrittenDatabase& w, Bytes* xref, std::uint32_t* wordListsEnd,
                      NumberLists* numbers, std::string* error) {
  // Padding puts the first list at the very offset the header bytes spell for entry 0.
  if (layout.xrefndxEntrySize == 7) xref->assign(FixedListBase(layout), '\0');
  for (std::size_t e = 0; e < w.dictionary.size(); ++e) {
    WrittenEntry& entry = w.dictionary[e];
    entry.packed = PackedForm(layout.lists, e, entry.verses);
    Bytes list = EncodeList(entry.verses, entry.packed);
    // Checked before the length is cut to 16 bits below.
    if (list.size() > 0xFFFF) {
      *error = "the verse list of '" + entry.presented + "' is too long";
      return false;
    }
    entry.xrefOffset = static_cast<std::uint32_t>(xref->size());
    entry.xrefLength = static_cast<std::uint16_t>(list.size());
    *xref += list;
  }
  *wordListsEnd = static_cast<std::uint32_t>(xref->size());
  if (!w.numberVerses.empty()) {
    std::uint16_t last = w.numberVerses.rbegin()->first;
    // `d` is wider than `last`: a 16-bit counter would wrap at 65535 and never end the loop.
    for (unsigned d = 1; d <= last; ++d) {
      auto found = w.numberVerses.find(static_cast<std::uint16_t>(d));
      // A number without verses still takes a place, with length 0, so that item d stays at [d -
      // 1].
      Bytes list = found == w.numberVerses.end() ? Bytes() : EncodeList(found->second, true);
      numbers->offsets.push_back(static_cast<std::uint32_t>(xref->size()));
      numbers->lengths.push_back(static_cast<unsigned>(list.size()));
      *xref += list;
    }
  }
  if (xref->size() > 0xFFFFFF) {
    *error = "XREF.DAT would exceed three-byte offsets";
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace dbwriter

// CXREF/CXREF.DAT and CXREF/CXREFNDX.DAT, in a directory CXREF beside the
// database directory: the cross references of every verse. The items of
// CXREFNDX.DAT (a block index, 3-byte header) count the verses from the
// start of the second section round to the end of the first: the verse v
// at or after the second section's start S is item v - S + 1, a verse
// before it item lastVerse - S + v + 1. Item i locates the verse list (the
// verses referred to, ascending) in CXREF.DAT.
#include <algorithm>
#include <map>
#include <set>

#include "tools/olbmake/writer_internal.h"

namespace dbwriter {

std::map<std::uint16_t, std::vector<std::uint16_t>> SharedRareWordReferences(const DatabaseSpec& spec,
                                                                             std::size_t mostVerses) {
  std::map<std::string, std::vector<std::uint16_t>> versesOfWord;
  for (std::size_t v = 0; v < spec.verses.size(); ++v) {
    auto verse = static_cast<std::uint16_t>(v + 1);
    for (const VerseItem& item : spec.verses[v]) {
      if (item.kind != VerseItem::kWord) continue;
      std::vector<std::uint16_t>& list = versesOfWord[internal::Lower(item.word)];
      if (list.empty() || list.back() != verse) list.push_back(verse);
    }
  }
  std::map<std::uint16_t, std::set<std::uint16_t>> references;
  for (const auto& word : versesOfWord) {
    const std::vector<std::uint16_t>& list = word.second;
    if (list.size() < 2 || list.size() > mostVerses) continue;
    for (std::uint16_t from : list)
      for (std::uint16_t to : list)
        if (from != to) references[from].insert(to);
  }
  std::map<std::uint16_t, std::vector<std::uint16_t>> result;
  for (const auto& r : references) result[r.first].assign(r.second.begin(), r.second.end());
  return result;
}

namespace internal {

std::uint16_t SecondSectionStart(const DatabaseSpec& spec, const Layout& layout) {
  if (layout.secondSectionStart != 0) return layout.secondSectionStart;
  if (spec.secondSectionStart != 0) return spec.secondSectionStart;
  return static_cast<std::uint16_t>(spec.verses.size() + 1);
}

std::uint16_t CrossReferenceItem(std::uint16_t verse, std::uint16_t secondSection, std::uint16_t lastVerse) {
  if (verse < secondSection) return static_cast<std::uint16_t>(lastVerse - secondSection + verse + 1);
  return static_cast<std::uint16_t>(verse - secondSection + 1);
}

bool EncodeCrossReferences(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, Bytes* cxref,
                           Bytes* cxrefndx, std::string* error) {
  auto lastVerse = static_cast<std::uint16_t>(spec.verses.size());
  std::uint16_t second = SecondSectionStart(spec, layout);
  if (second == 0 || second > lastVerse + 1u) {
    *error = "the second section must start within the verses for CXREF";
    return false;
  }
  for (const auto& r : spec.crossReferences) {
    std::vector<std::uint16_t> list = r.second;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.push_back(r.first);
    for (std::uint16_t v : list) {
      if (v == 0 || v > lastVerse) {
        *error = "cross references of verse " + std::to_string(r.first) + ": verse " + std::to_string(v) +
                 " is not in the text";
        return false;
      }
    }
    list.pop_back();
    if (!list.empty()) w.crossReferences[r.first] = list;
  }
  // Items in cross-reference order: item i at [i - 1].
  std::vector<std::uint16_t> verseOfItem(lastVerse);
  for (std::uint16_t v = 1; v <= lastVerse; ++v) verseOfItem[CrossReferenceItem(v, second, lastVerse) - 1u] = v;
  std::vector<std::uint32_t> offsets;
  std::vector<unsigned> lengths;
  for (std::size_t i = 0; i < verseOfItem.size(); ++i) {
    auto found = w.crossReferences.find(verseOfItem[i]);
    Bytes list;
    if (found != w.crossReferences.end()) list = EncodeList(found->second, PackedForm(layout.lists, i, found->second));
    offsets.push_back(static_cast<std::uint32_t>(cxref->size()));
    lengths.push_back(static_cast<unsigned>(list.size()));
    *cxref += list;
  }
  if (cxref->size() > 0xFFFFFF) {
    *error = "CXREF.DAT would exceed three-byte offsets";
    return false;
  }
  return EncodeBlockIndex(*cxrefndx, layout.cxrefndxEntrySize, offsets, lengths, "cross reference list", error);
}

}  // namespace internal
}  // namespace dbwriter

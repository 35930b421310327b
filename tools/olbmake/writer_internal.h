// The database writer's encoders, one group per file, shared by the
// writer's own sources. Nothing here is part of the writer's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/byte_coding.h"
#include "tools/olbmake/database_writer.h"

namespace dbwriter {
namespace internal {

using Bytes = std::string;

std::string Lower(const std::string& s);
std::string CapitalFirst(const std::string& s);

// Block indexes (block_index.cc).
unsigned IncrementLimit(int partSize);
void PutBlockPart(Bytes& out, int partSize, std::uint32_t base, const std::vector<unsigned>& lengths);
bool EncodeBlockIndex(Bytes& out, int entrySize, const std::vector<std::uint32_t>& offsets,
                      const std::vector<unsigned>& lengths, const char* what, std::string* error);

// Verse lists and token streams (lists.cc).
Bytes EncodeList(const std::vector<std::uint16_t>& verses, bool packed);
bool PackedForm(ListForm form, std::size_t index, const std::vector<std::uint16_t>& verses);
Bytes EncodeTokens(const std::vector<std::uint16_t>& tokens, bool wideTokens);

// How a word of the text enters the dictionary (dictionary.cc).
struct FoldedWord {
  std::string stored;
  std::uint16_t control = 0;  // the control token written before the word, 0 for none
};
FoldedWord Fold(const VerseItem& item, const Layout& layout);
// The readers' view of a stored spelling.
void Present(const std::string& stored, const Layout& layout, WrittenEntry& e);
// Fills w.dictionary (sorted by presented spelling, the fixed layout's
// filler first) from the words of the verses and the extra words.
bool BuildDictionary(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, std::string* error);

// TEXT.DAT and TEXTNDX.DAT (verse_text_files.cc): fills w.verseTokens and
// w.verseBytes, and the numbers' entries of w.numberVerses.
bool EncodeVerses(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, Bytes* text,
                  Bytes* textndx, std::string* error);

// XREF.DAT (verse_lists.cc): the word lists, then the numbers' lists.
struct NumberLists {
  std::vector<std::uint32_t> offsets;  // XREF.DAT offset of item d at [d - 1]
  std::vector<unsigned> lengths;
};
void CollectVerseLists(WrittenDatabase& w);
// Joins spec.numberedVerses into w.numberVerses.
bool MergeNumberedVerses(const DatabaseSpec& spec, WrittenDatabase& w, std::string* error);
bool EncodeVerseLists(const Layout& layout, WrittenDatabase& w, Bytes* xref, std::uint32_t* wordListsEnd,
                      NumberLists* numbers, std::string* error);

// TOKENS.DAT and XREFNDX.DAT (dictionary_index.cc).
bool EncodeFixedIndex(const Layout& layout, std::uint32_t wordListsEnd, WrittenDatabase& w, Bytes* tokens,
                      Bytes* xrefndx, std::string* error);
bool EncodeBlockLayoutIndex(const Layout& layout, WrittenDatabase& w, Bytes* tokens, Bytes* xrefndx,
                            std::string* error);
// The list offset that the fixed layout's header makes of entry 0.
std::uint32_t FixedListBase(const Layout& layout);

// CXREF/CXREF.DAT and CXREF/CXREFNDX.DAT (cross_references.cc).
std::uint16_t SecondSectionStart(const DatabaseSpec& spec, const Layout& layout);
// The CXREFNDX.DAT item of a verse.
std::uint16_t CrossReferenceItem(std::uint16_t verse, std::uint16_t secondSection, std::uint16_t lastVerse);
bool EncodeCrossReferences(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, Bytes* cxref,
                           Bytes* cxrefndx, std::string* error);

// The TSV of verses (verse_tsv.cc, verse_references.cc).
struct TsvLine {
  std::size_t number = 0;  // the line's number in the file, from 1
  std::string book;
  std::string chapter;
  std::string verse;
  std::string text;
};
// A number token to go into a verse's text before the element that starts
// at `position` of the text (after all of them at the text's end).
struct NumberAt {
  std::size_t position = 0;
  std::uint16_t number = 0;
};
// Takes the Strong's tags out of the text of verse `verse` into
// spec.numberedVerses, with the blanks before each; when `numbers` is given,
// each tag becomes a number token there, so that the text shows it where it
// stood when numbers are asked for and reads as without it otherwise.
bool TakeNumberTags(std::string& text, std::uint16_t verse, DatabaseSpec& spec, std::vector<NumberAt>* numbers,
                    std::string* error);
// ParseVerseText with number tokens put in (ascending positions).
bool ParseVerseTextWithNumbers(const std::string& text, const std::vector<NumberAt>& numbers, DatabaseSpec& spec,
                               Verse* verse, std::string* error);
// The same for a line's text, with the reason as
// "cannot encode the verse text: ...".
bool EncodeLineText(const std::string& text, const std::vector<NumberAt>& numbers, DatabaseSpec& spec, Verse* verse,
                    std::string* error);
// True when the field names a book of the 31102-verse canon.
bool NamesCanonBook(const std::string& book);
// Fills spec with the canon's verses, each line's text at its reference;
// errors as "path:line: why".
bool PlaceByReference(const std::vector<TsvLine>& lines, const std::string& path, const TsvOptions& options,
                      DatabaseSpec& spec, std::vector<std::string>* notes, std::string* error);

// VERSION.DAT and ID.DAT (parameter_files.cc).
bool EncodeVersion(const DatabaseSpec& spec, const Layout& layout, Bytes* version, std::string* error);
Bytes EncodeId(const Layout& layout);

}  // namespace internal
}  // namespace dbwriter

// WriteDatabase: the encoders of each file in turn, then the files.
#include "tools/makedb/database_writer.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "tools/makedb/writer_internal.h"

namespace dbwriter {

using internal::Bytes;

// Builds a database in memory and then writes it as a set of .DAT files into one directory. The
// short constructors at the top make the verse items that a spec is composed of. WriteDatabase
// checks the layout, lets EncodeFiles run the encoders in turn, and goes on to the disk once they
// have succeeded. The encoders share one WrittenDatabase, which carries results from step to step,
// so their order matters. Afterwards the same object answers a caller's questions about tokens and
// verse parts.
VerseItem Word(const std::string& word) {
  VerseItem item;
  item.kind = VerseItem::kWord;
  item.word = word;
  return item;
}

VerseItem WordAsWritten(const std::string& word) {
  VerseItem item = Word(word);
  item.asWritten = true;
  return item;
}

VerseItem Special(std::uint16_t token) {
  VerseItem item;
  item.kind = VerseItem::kSpecial;
  item.value = token;
  return item;
}

VerseItem Number(std::uint16_t number) {
  VerseItem item;
  item.kind = VerseItem::kNumber;
  item.value = number;
  return item;
}

// A token is the entry's index plus 257, so entry 0 is token 257 and entry 10 is token 267.
// Fillers keep their place in that numbering but are never found. The first match wins, and 0
// means there is none.
std::uint16_t WrittenDatabase::TokenOf(const std::string& presented) const {
  for (std::size_t e = 0; e < dictionary.size(); ++e)
    if (!dictionary[e].filler && dictionary[e].presented == presented) return static_cast<std::uint16_t>(e + 257);
  return 0;
}

std::uint16_t WrittenDatabase::TokenOfTextWord(const std::string& word) const {
  WrittenEntry e;
  // TokenOf compares presented forms, so the word first goes through the folding and presentation
  // that this layout asks for.
  internal::Present(internal::Fold(Word(word), layout).stored, layout, e);
  return TokenOf(e.presented);
}

namespace {

// Parts 0, 1 and 2 get the bits 1, 2 and 4; part 3 and those after it share bit 8, so a mask fits
// four bits however many separators a verse has.
std::uint8_t PartBit(unsigned part) { return static_cast<std::uint8_t>(1u << (part < 3 ? part : 3)); }

}  // namespace

// Verses count from 1, and 0 also answers a verse out of range. A token standing before the first
// separator and again after the second gets 1 | 4 = 5.
std::uint8_t WrittenDatabase::PartMask(std::uint16_t token, std::uint16_t verse) const {
  if (verse == 0 || verse > verseTokens.size()) return 0;
  std::uint8_t mask = 0;
  unsigned part = 0;
  for (std::uint16_t t : verseTokens[verse - 1u]) {
    if (t == kSeparatorToken) {
      ++part;
    } else if (t == token) {
      mask = static_cast<std::uint8_t>(mask | PartBit(part));
    }
  }
  return mask;
}

std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> WrittenDatabase::PartMaps() const {
  std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> maps;
  for (std::size_t v = 0; v < verseTokens.size(); ++v) {
    std::map<std::uint16_t, std::uint8_t> masks;
    unsigned part = 0;
    for (std::uint16_t t : verseTokens[v]) {
      if (t == kSeparatorToken) {
        ++part;
      } else {
        masks[t] = static_cast<std::uint8_t>(masks[t] | PartBit(part));
      }
    }
    // Added once the verse is finished, so a token has one pair per verse however often it occurs
    // there, and its pairs run in ascending verse order.
    for (const auto& m : masks) maps[m.first].push_back({static_cast<std::uint16_t>(v + 1), m.second});
  }
  return maps;
}

namespace {

bool UsablePart(int size) { return size == 35 || size == 51 || size == 67; }

bool CheckLayout(const DatabaseSpec& spec, const Layout& layout, std::string* error) {
  if (!UsablePart(layout.textndxEntrySize)) {
    *error = "TEXTNDX.DAT entries must be 35, 51 or 67 bytes";
    return false;
  }
  // Except for the 7-byte form, an entry is 35 bytes plus a block part, so 86 passes because 86 -
  // 35 = 51.
  if (layout.xrefndxEntrySize != 7 && !UsablePart(layout.xrefndxEntrySize - 35)) {
    *error = "XREFNDX.DAT entries must be 7, 70, 86 or 102 bytes";
    return false;
  }
  if (spec.verses.size() > 32767) {
    *error = "at most 32767 verses";
    return false;
  }
  return true;
}

// The encoded contents of every file, by name.
struct EncodedFiles {
  Bytes text, textndx, tokens, xref, xrefndx, xrefndxs, version, id;
};

bool EncodeFiles(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, EncodedFiles& files,
                 std::string* error) {
  if (!internal::BuildDictionary(spec, layout, w, error)) return false;
  if (!internal::EncodeVerses(spec, layout, w, &files.text, &files.textndx, error)) return false;
  // Takes nothing but w, so it has to follow the encoders that fill w and precede the encoding of
  // the lists.
  internal::CollectVerseLists(w);
  std::uint32_t wordListsEnd = 0;
  internal::NumberLists numbers;
  if (!internal::EncodeVerseLists(layout, w, &files.xref, &wordListsEnd, &numbers, error)) return false;
  bool dictionaryIndexed =
      layout.xrefndxEntrySize == 7
          ? internal::EncodeFixedIndex(layout, wordListsEnd, w, &files.tokens, &files.xrefndx, error)
          : internal::EncodeBlockLayoutIndex(layout, w, &files.tokens, &files.xrefndx, error);
  if (!dictionaryIndexed) return false;
  if (layout.withXrefndxs &&
      !internal::EncodeBlockIndex(files.xrefndxs, 67, numbers.offsets, numbers.lengths, "number list", error))
    return false;
  if (!internal::EncodeVersion(spec, layout, &files.version, error)) return false;
  files.id = internal::EncodeId(layout);
  return true;
}

bool WriteBytes(const std::string& path, const Bytes& bytes, std::string* error) {
  platform::File file = platform::File::Create(path);
  if (!file.IsOpen() || !file.Write(bytes.data(), bytes.size()) || !file.Close()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteFiles(const std::string& directory, const Layout& layout, const EncodedFiles& files, std::string* error) {
  struct Output {
    const char* name;
    const Bytes* bytes;
  };
  std::vector<Output> outputs = {{"TEXT.DAT", &files.text},     {"TEXTNDX.DAT", &files.textndx},
                                 {"TOKENS.DAT", &files.tokens}, {"XREF.DAT", &files.xref},
                                 {"XREFNDX.DAT", &files.xrefndx}, {"VERSION.DAT", &files.version},
                                 {"ID.DAT", &files.id}};
  if (layout.withXrefndxs) outputs.push_back({"XREFNDXS.DAT", &files.xrefndxs});
  for (const Output& out : outputs) {
    std::string name = layout.lowerCaseNames ? internal::Lower(out.name) : out.name;
    if (!WriteBytes(platform::JoinPath(directory, name), *out.bytes, error)) return false;
  }
  return true;
}

}  // namespace

bool WriteDatabase(const std::string& directory, const DatabaseSpec& spec, const Layout& layout,
                   WrittenDatabase* written, std::string* error) {
  std::string ignored;
  // Later code writes to *error without testing the pointer.
  if (error == nullptr) error = &ignored;
  WrittenDatabase local;
  WrittenDatabase& w = written ? *written : local;
  w = WrittenDatabase();
  w.layout = layout;
  if (!CheckLayout(spec, layout, error)) return false;
  w.firstNumberToken = layout.firstNumberToken == 0 ? 23900 : layout.firstNumberToken;
  EncodedFiles files;
  return EncodeFiles(spec, layout, w, files, error) && WriteFiles(directory, layout, files, error);
}

}  // namespace dbwriter

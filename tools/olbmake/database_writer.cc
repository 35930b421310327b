// WriteDatabase: the encoders of each file in turn, then the files.
#include "tools/olbmake/database_writer.h"

#include "platform/directories.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tools/olbmake/writer_internal.h"

namespace dbwriter {

using internal::Bytes;

// Encodes a database in memory, then replaces its files on disk as one set. WriteDatabase checks
// the layout and runs EncodeFiles, whose encoders pass their results along in a shared
// WrittenDatabase and so depend on their order. WriteFiles then names the outputs, adds the CXREF
// pair when there is one, and hands them to a FileSet. That set writes the temporaries first and
// commits them at the end; leaving early by any return discards them. The WrittenDatabase remains
// with the caller for lookups of tokens and verse parts.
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

// Returns 0 when nothing matches, which no entry can have as its token, since they start at 257.
// The index of a filler is still counted: with a filler at index 0, the word at index 1 is token
// 258.
std::uint16_t WrittenDatabase::TokenOf(const std::string& presented) const {
  for (std::size_t e = 0; e < dictionary.size(); ++e)
    if (!dictionary[e].filler && dictionary[e].presented == presented) return static_cast<std::uint16_t>(e + 257);
  return 0;
}

std::uint16_t WrittenDatabase::TokenOfTextWord(const std::string& word) const {
  WrittenEntry e;
  // The lookup must see the word as the dictionary presents it, so it is folded and presented
  // under the layout stored by WriteDatabase.
  internal::Present(internal::Fold(Word(word), layout).stored, layout, e);
  return TokenOf(e.presented);
}

namespace {

// The shift stops at 3, so a fifth or sixth part still sets bit 8 instead of a new one.
std::uint8_t PartBit(unsigned part) { return static_cast<std::uint8_t>(1u << (part < 3 ? part : 3)); }

}  // namespace

// Walks the verse and counts separators to know the current part. With tokens 300, separator, 301,
// separator, 300 the mask of 300 is 1 | 4 = 5 and that of 301 is 2. The separator itself has no
// mask and gives 0, as does a verse number out of range.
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

// Gathers in one pass over the text what PartMask finds for a single token and verse. If verse 2
// has token 300 in its first two parts, the list of 300 gets the pair {2, 3}.
std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> WrittenDatabase::PartMaps() const {
  std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> maps;
  for (std::size_t v = 0; v < verseTokens.size(); ++v) {
    std::map<std::uint16_t, std::uint8_t> masks;
    unsigned part = 0;
    for (std::uint16_t t : verseTokens[v]) {
      if (t == kSeparatorToken) {
        ++part;
      } else {
        // A token's first use in the verse creates its mask as 0, so the bit can be added at once.
        masks[t] = static_cast<std::uint8_t>(masks[t] | PartBit(part));
      }
    }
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
  // Either the 7-byte fixed form, or 35 bytes followed by a block part: 102 - 35 = 67 is usable,
  // 100 - 35 = 65 is not.
  if (layout.xrefndxEntrySize != 7 && !UsablePart(layout.xrefndxEntrySize - 35)) {
    *error = "XREFNDX.DAT entries must be 7, 70, 86 or 102 bytes";
    return false;
  }
  // A packed list stores an absolute verse number as its low 7 bits and v >> 7 in one byte each;
  // 32767 >> 7 is 255, the most that byte can hold.
  if (spec.verses.size() > 32767) {
    *error = "at most 32767 verses";
    return false;
  }
  return true;
}

// The encoded contents of every file.
struct EncodedFiles {
  Bytes text, textndx, tokens, xref, xrefndx, xrefndxs, version, id, cxref, cxrefndx;
  bool withCxref = false;
};

bool EncodeFiles(const DatabaseSpec& spec, const Layout& layout, WrittenDatabase& w, EncodedFiles& files,
                 std::string* error) {
  if (!internal::BuildDictionary(spec, layout, w, error)) return false;
  if (!internal::EncodeVerses(spec, layout, w, &files.text, &files.textndx, error)) return false;
  internal::CollectVerseLists(w);
  // Belongs between collecting and encoding: EncodeVerseLists turns the lists into bytes, and a
  // change to w after that would not reach XREF.DAT.
  if (!internal::MergeNumberedVerses(spec, w, error)) return false;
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
  // References in the spec bring in the CXREF files even if the layout does not ask for them. If
  // the layout asks and there are none, the index is still written, with lists of length 0.
  files.withCxref = layout.withCxref || !spec.crossReferences.empty();
  if (files.withCxref &&
      !internal::EncodeCrossReferences(spec, layout, w, &files.cxref, &files.cxrefndx, error))
    return false;
  if (!internal::EncodeVersion(spec, layout, &files.version, error)) return false;
  files.id = internal::EncodeId(layout);
  return true;
}

// The CXREF directory beside the database directory: its parent's CXREF,
// or CXREF in the current directory when the path has no parent, as the
// readers find it.
std::string CxrefDirectory(const std::string& directory) {
  // Trailing separators go first, so that "db/main/" has the parent "db" and the path looked up is
  // "db/CXREF".
  std::string parent = platform::DirectoryPart(platform::StripTrailingSeparators(directory));
  return platform::FindPath(parent.empty() ? std::string("CXREF") : platform::JoinPath(parent, "CXREF"));
}

// One file to write: its final path and its bytes.
struct Output {
  std::string path;
  const Bytes* bytes;
};

// Every file goes first into a temporary file beside its final name
// (NAME.olbmake-tmp), created exclusively; the temporaries replace the files
// only when all are complete and on the disk, each old file kept as
// NAME.olbmake-old until the last rename (platform/file_replacement.h). So a
// failure or a stop leaves the old files (or none), never a half-written
// one, nor a mix of old and new.
class FileSet {
 public:
  ~FileSet() { Discard(); }

  bool Write(const Output& out, std::string* error) {
    platform::File* file = replacement_.Add(out.path);
    if (file == nullptr) {
      *error = "cannot write " + platform::NumberedName(out.path, 0, kTemporarySuffix) + ": " +
               replacement_.Failure().Reason();
      return false;
    }
    // The file just added is the last one, at Count() - 1. Its temporary path is kept by target
    // because RenameAll learns only the target of a failure and needs both names for its message.
    const std::string& temporary = replacement_.TemporaryPath(replacement_.Count() - 1);
    temporaries_[out.path] = temporary;
    platform::Status status = file->Write(out.bytes->data(), out.bytes->size());
    if (!status) {
      *error = "cannot write " + temporary + ": " + status.Reason();
      return false;
    }
    return true;
  }

  bool RenameAll(std::string* error) {
    platform::Status status = replacement_.Commit();
    if (!status) {
      const std::string& target = replacement_.FailedTarget();
      switch (replacement_.FailedStep()) {
        case platform::ReplaceStep::kRename:
          *error = "cannot rename " + temporaries_[target] + " to " + target + ": " + status.Reason();
          break;
        case platform::ReplaceStep::kSyncDirectory:
          *error = "cannot sync the directory of " + target + ": " + status.Reason();
          break;
        default:
          *error = "cannot write " + temporaries_[target] + ": " + status.Reason();
          break;
      }
      return false;
    }
    // The destructor calls Discard after a success too; with the name cleared, it leaves the new
    // directory in place.
    createdDirectory_.clear();
    return true;
  }

  // A directory made for this set, removed again when the set is discarded.
  void CreatedDirectory(const std::string& path) { createdDirectory_ = path; }

 private:
  static constexpr const char* kTemporarySuffix = ".olbmake-tmp";

  void Discard() {
    // Goes before the removal of the directory, which may still hold temporaries of this set.
    replacement_.Abandon();
    if (!createdDirectory_.empty()) platform::RemoveDirectory(createdDirectory_);
  }

  platform::FileReplacement replacement_{kTemporarySuffix, ".olbmake-old"};
  std::map<std::string, std::string> temporaries_;  // by target
  std::string createdDirectory_;
};

bool WriteFiles(const std::string& directory, const Layout& layout, const EncodedFiles& files,
                WrittenDatabase& w, std::string* error) {
  // Lower case applies to the file names; the directory is looked up as CXREF in either case.
  auto name = [&](const char* upper) { return layout.lowerCaseNames ? internal::Lower(upper) : std::string(upper); };
  std::vector<Output> outputs;
  auto add = [&](const std::string& dir, const char* file, const Bytes& bytes) {
    // Keeps the address of the bytes, so the EncodedFiles must outlive the outputs.
    outputs.push_back({platform::JoinPath(dir, name(file)), &bytes});
  };
  add(directory, "TEXT.DAT", files.text);
  add(directory, "TEXTNDX.DAT", files.textndx);
  add(directory, "TOKENS.DAT", files.tokens);
  add(directory, "XREF.DAT", files.xref);
  add(directory, "XREFNDX.DAT", files.xrefndx);
  add(directory, "VERSION.DAT", files.version);
  add(directory, "ID.DAT", files.id);
  if (layout.withXrefndxs) add(directory, "XREFNDXS.DAT", files.xrefndxs);
  // Declared before the directory is made, so that each later return runs its destructor.
  FileSet set;
  if (files.withCxref) {
    w.cxrefDirectory = CxrefDirectory(directory);
    if (!platform::IsDirectory(w.cxrefDirectory)) {
      platform::Status made = platform::MakeDirectory(w.cxrefDirectory);
      if (!made) {
        *error = "cannot create the directory " + w.cxrefDirectory + ": " + made.Reason();
        return false;
      }
      // Reached just when this run made the directory, so one that was there before is not removed
      // on failure.
      set.CreatedDirectory(w.cxrefDirectory);
    }
    add(w.cxrefDirectory, "CXREF.DAT", files.cxref);
    add(w.cxrefDirectory, "CXREFNDX.DAT", files.cxrefndx);
  }
  // Nothing is renamed until the whole list has been written.
  for (const Output& out : outputs)
    if (!set.Write(out, error)) return false;
  return set.RenameAll(error);
}

}  // namespace

bool WriteDatabase(const std::string& directory, const DatabaseSpec& spec, const Layout& layout,
                   WrittenDatabase* written, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  WrittenDatabase local;
  WrittenDatabase& w = written ? *written : local;
  // Clears a caller's object, so that nothing from an earlier run mixes with this one.
  w = WrittenDatabase();
  w.layout = layout;
  if (!CheckLayout(spec, layout, error)) return false;
  // A layout value of 0 selects the default, 23900.
  w.firstNumberToken = layout.firstNumberToken == 0 ? 23900 : layout.firstNumberToken;
  EncodedFiles files;
  // The disk is not touched unless encoding succeeded. WriteFiles takes w to record the CXREF
  // directory in it.
  return EncodeFiles(spec, layout, w, files, error) && WriteFiles(directory, layout, files, w, error);
}

}  // namespace dbwriter

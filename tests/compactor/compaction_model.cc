/*
 * Works out in memory what a compaction run should leave on disk and print, for tests to compare
 * with a real run. ModelCompaction rebuilds a pair and counts the records it read, those it left
 * unindexed and the bytes it dropped. CompactedText turns those counts into console text around
 * the bytes of ModelProgress, and FinishedRun puts the warning before that text and the closing
 * line after it. RenderBar plays progress bytes onto ten cells, so that two bars can be compared
 * by what they show.
 */
#include "tests/compactor/compaction_model.h"

#include <gtest/gtest.h>

namespace compactortest {

const ListedPair kListedPairs[9] = {
    {"COMMENT.NDX", "COMMENT.VKC", PairKind::VerseKeyed},  {"COMMENTW.NDX", "COMMENTW.VKC", PairKind::VerseKeyed},
    {"PNT.NDX", "PNT.DAT", PairKind::VerseKeyed},          {"TSK.NDX", "TSK.DAT", PairKind::VerseKeyed},
    {"MARGINOT.NDX", "MARGINOT.DAT", PairKind::VerseKeyed}, {"RWP.NDX", "RWP.DAT", PairKind::VerseKeyed},
    {"UXREF.NDX", "UXREF.DAT", PairKind::VerseKeyed},      {"LEX.NDX", "LEX.DAT", PairKind::Lexicon},
    {"TOPICS.NDX", "TOPICS.DAT", PairKind::Topics},
};

const char kWarningText[] =
    "\n\a\aWARNING! NOTEPACK is provided to clean \"dead\" space from your COMMENTARY\n"
    "class files (COMMENT, COMMENTW, UXREF, MARGINOT, PNT, RWP, TSK, LEX). It will\n"
    "check for any modified files of this class in the current directory ONLY.\n"
    "If a file is corrupt, NOTEPACK can salvage some parts, but it will also\n"
    "discard suspect portions. Therefore, YOU SHOULD BACKUP THESE FILES (copy them\n"
    "to another directory, at least) BEFORE running NOTEPACK.\n"
    "\n"
    "Press <Enter> to continue.\n"
    "<Any Other Key> Exits NOTEPACK.\n";

namespace {

// How a class's index is laid out: blocks of eight 4-byte entries, the shift that turns a key into
// its entry, and the marker entry that no record may claim. For a lexicon, key 1 goes to entry 0,
// and 1846 blocks hold entries 0 to 14767, with the marker among them.
struct Rebuild {
  long blocks;
  long shift;
  long marker;
};

Rebuild RebuildOf(PairKind kind) {
  switch (kind) {
    case PairKind::VerseKeyed:
      return {3889, 0, 31103};
    case PairKind::Lexicon:
      return {1846, -1, 14753};
    case PairKind::Topics:
      return {4097, -1, 32768};
  }
  return {0, 0, 0};
}

// The casts keep a byte of 0x80 or more from being sign-extended. The caller must make sure that
// at + 1 lies within the string.
unsigned U16At(const std::string& s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

}  // namespace

ModelResult ModelCompaction(PairKind kind, const PairFiles& before) {
  Rebuild rebuild = RebuildOf(kind);
  ModelResult result;
  std::string& index = result.files.index;
  index = before.index;
  std::size_t reset = static_cast<std::size_t>(rebuild.blocks) * 32;
  if (index.size() < reset) index.resize(reset);
  // Only the leading blocks are reset: a longer index keeps its bytes beyond them, and a shorter
  // one has just grown to exactly this size.
  index.replace(0, reset, reset, '\xFF');

  const std::string& data = before.data;
  std::size_t pos = 0;
  while (pos < data.size()) {
    // Counted before any check, so dead records and a last one cut short also get a progress mark.
    ++result.recordsRead;
    if (data.size() - pos < 4) {
      result.droppedBytes = data.size() - pos;
      break;
    }
    unsigned key = U16At(data, pos);
    std::size_t length = U16At(data, pos + 2);
    std::size_t end = pos + 4 + length;
    // Tested before the length, so a dead record that runs past the end finishes the loop without
    // adding to droppedBytes.
    if (key == 0xFFFF) {
      pos = end;
      continue;
    }
    if (end > data.size()) {
      result.droppedBytes = data.size() - pos;
      break;
    }
    long signedKey = key >= 0x8000 ? static_cast<long>(key) - 65536 : static_cast<long>(key);
    long entry = signedKey + rebuild.shift;
    // The entry takes the output size before the append below, which is where the record will
    // start. A topics key of 0 gives entry -1: its record is kept but counted as unindexed.
    if (entry >= 0 && entry < rebuild.blocks * 8 && entry != rebuild.marker)
      testsupport::SetEntry(index, entry, static_cast<std::uint32_t>(result.files.data.size()));
    else
      ++result.unindexed;
    result.files.data.append(data, pos, end - pos);
    pos = end;
  }
  return result;
}

std::string ModelProgress(long records) {
  std::string out;
  // Starting at 1 makes the first run nine marks long and later ones ten, though each ends in ten
  // backspaces. Three records leave the counter at 4, so five backspaces follow their three marks.
  int counter = 1;
  bool dark = true;
  for (long i = 0; i < records; ++i) {
    out += dark ? '\xB2' : '\xB1';
    if (counter == 9) {
      out += std::string(10, '\b');
      dark = !dark;
      counter = 0;
    } else {
      ++counter;
    }
  }
  return out + std::string(static_cast<std::size_t>(counter + 1), '\b');
}

bool BarPicture::operator==(const BarPicture& other) const {
  for (int i = 0; i < 10; ++i)
    if (cells[i] != other.cells[i]) return false;
  return cursor == other.cursor && valid == other.valid;
}

std::ostream& operator<<(std::ostream& out, const BarPicture& picture) {
  out << "[";
  for (int cell : picture.cells) out << (cell >= 0 && cell <= 2 ? ".#-"[cell] : '?');
  return out << "] cursor " << picture.cursor << (picture.valid ? "" : " (invalid bytes)");
}

BarPicture RenderBar(const std::string& bytes, const std::string& dark, const std::string& medium) {
  BarPicture picture;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\b') {
      // The cursor stays at column 0, as the first run backs up ten places over nine marks.
      if (picture.cursor > 0) --picture.cursor;
      ++at;
      continue;
    }
    int shade = bytes.compare(at, dark.size(), dark) == 0 ? 1 : bytes.compare(at, medium.size(), medium) == 0 ? 2 : 0;
    // An unknown byte or an eleventh mark without a backspace makes the picture invalid and ends
    // the replay there.
    if (shade == 0 || picture.cursor >= 10) {
      picture.valid = false;
      return picture;
    }
    picture.cells[picture.cursor++] = shade;
    at += shade == 1 ? dark.size() : medium.size();
  }
  return picture;
}

BarPicture ModelPictureAfter(long records) {
  std::string bytes = ModelProgress(records);
  std::size_t trailing = 0;
  while (trailing < bytes.size() && bytes[bytes.size() - 1 - trailing] == '\b') ++trailing;
  // The finishing backspaces are counter + 1: 11 after a step that ended a
  // run (whose own ten are kept), at most 10 otherwise.
  std::size_t finishing = trailing == 11 ? 1 : trailing;
  return RenderBar(bytes.substr(0, bytes.size() - finishing));
}

std::string CompactedText(const std::string& dataName, const ModelResult& result) {
  std::string out = "Creating new index for " + dataName + ". Please wait...\nProcessing Text. Please wait...\n" +
                    ModelProgress(result.recordsRead) + "OK!        \n";
  if (result.unindexed > 0)
    out += std::to_string(result.unindexed) + " record(s) of " + dataName +
           " kept without an index entry: key outside the index.\n";
  if (result.droppedBytes > 0)
    out += dataName + " ended in a record cut short; its " + std::to_string(result.droppedBytes) +
           " byte(s) were dropped.\n";
  return out;
}

std::string WithoutBanner(const std::string& output) {
  const std::string start = "\n    NOTEPACK.EXE ";
  EXPECT_EQ(output.compare(0, start.size(), start), 0) << "banner missing: " << output.substr(0, 40);
  // The search starts at 1 to pass the newline that opens the banner.
  std::size_t end = output.find('\n', 1);
  if (end == std::string::npos) return std::string();
  return output.substr(end + 1);
}

std::string FinishedRun(const std::string& pairLines) {
  return std::string(kWarningText) + pairLines + "\n\aFinished OK!\n";
}

}  // namespace compactortest

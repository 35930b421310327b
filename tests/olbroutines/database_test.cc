// Database core: opening, headers, ID.DAT, raw reads, file lookup, caches.
#include "olbroutines/database.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/decoding.h"
#include "platform/paths.h"
#include "tests/olbroutines/olb_fixture.h"
#include "tests/support/faulty_memory.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Databases, the current-database pointer and the sizes live in olb's own state, which outlives a
// test, so the fixture resets it on both sides of each one. A test normally edits spec_ or a
// Layout, calls Write, damages files if it needs to, and only then opens: sizes and headers are
// taken from the files at opening.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    olb::ResetDatabases();
    spec_ = olbtest::SpecFromText({"In the beginning | God created", "the heaven and the earth."});
  }
  // TearDown runs before the fixture's members are destroyed, so this reset happens while dir_
  // still exists.
  void TearDown() override {
    olb::ResetDatabases();
  }
  // Writes the database with the writer; returns its directory.
  std::string Write(const dbwriter::Layout& layout = dbwriter::Layout()) {
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. Each call refreshes written_, so expectations taken from it describe the
    // latest Write.
    EXPECT_TRUE(dbwriter::WriteDatabase(dir_.Path(), spec_, layout, &written_, &error)) << error;
    return dir_.Path();
  }
  // Overwrites bytes in place and never shortens the file. A patch that reaches past the end first
  // grows the file with zeros: 3 bytes at offset 12 of a 10-byte file give 15 bytes, with 10 and
  // 11 zero. Pass strings built with an explicit length, since header bytes are often NUL and a
  // plain literal would stop there.
  void Patch(const std::string& name, std::size_t at, const std::string& bytes) {
    std::string content = ReadFile(dir_ / name);
    if (content.size() < at + bytes.size()) content.resize(at + bytes.size(), '\0');
    content.replace(at, bytes.size(), bytes);
    WriteFile(dir_ / name, content);
  }
  // Counts over the slots of the current database, so one must be open; currentDatabase is null
  // when there is none.
  int OpenFiles() {
    int open = 0;
    for (int slot = 0; slot < olb::kFileSlots; ++slot) open += olb::currentDatabase->fileHandle[slot].IsOpen();
    return open;
  }

  TempDir dir_;
  dbwriter::DatabaseSpec spec_;
  dbwriter::WrittenDatabase written_;
};

TEST_F(DatabaseTest, OpensClosedThenSelectOpensTheMainFiles) {
  std::string dir = Write();
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  EXPECT_EQ(olb::openDatabaseCount, 1);
  EXPECT_EQ(olb::currentDatabase, olb::databaseTable[0]);
  // Opening reads the headers but leaves no file open; the files wait for SelectDatabase.
  EXPECT_EQ(olb::currentDatabase->filesOpen, 0);
  EXPECT_EQ(OpenFiles(), 0);
  EXPECT_EQ(olb::currentDatabase->partSeparator, 3);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(olb::currentDatabase->filesOpen, 1);
  // Six slots with the default layout; without XREFNDXS.DAT the count is five, as
  // WithoutXrefndxsSlotFiveStaysClosed expects.
  EXPECT_EQ(OpenFiles(), 6);
  EXPECT_EQ(olb::OpenDatabaseFiles(0), 0);  // already open
  // These size arrays are indexed by database number, not by file slot.
  EXPECT_EQ(olb::textndxSizes[0], ReadFile(dir + "/TEXTNDX.DAT").size());
  EXPECT_EQ(olb::tokensSizes[0], ReadFile(dir + "/TOKENS.DAT").size());
  EXPECT_EQ(olb::xrefndxSizes[0], ReadFile(dir + "/XREFNDX.DAT").size());
  olb::CloseDatabaseFiles(0);
  EXPECT_EQ(OpenFiles(), 0);
}

// Opening with the files kept open leaves what opening and selecting
// leave: the same record, the same files open, the same reads; a database
// that does not open leaves nothing open and the current one current.
TEST_F(DatabaseTest, OpenCurrentDatabaseIsOpenThenSelect) {
  struct Case {
    const char* name;
    bool withXrefndxs;
    const char* damagedFile;  // emptied before opening, or null
  };
  const Case cases[] = {
      {"all files", true, nullptr},
      {"no XREFNDXS.DAT", false, nullptr},
      {"an empty XREFNDXS.DAT", true, "XREFNDXS.DAT"},
      {"an empty TEXTNDX.DAT", true, "TEXTNDX.DAT"},
  };
  // Each round opens the same directory twice: first with OpenDatabase and SelectDatabase as the
  // reference, then with OpenCurrentDatabase as database 1. The state of the first is copied out
  // before the second open, because currentDatabase then points to another record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olb::ResetDatabases();
    dbwriter::Layout layout;
    layout.withXrefndxs = c.withXrefndxs;
    std::string dir = Write(layout);
    if (c.damagedFile != nullptr) WriteFile(dir_ / c.damagedFile, "");
    // The outcome for the emptied files is not fixed here; the test asks only that both ways of
    // opening agree on it.
    const int opened = olb::OpenDatabase(dir);
    // Selecting and reading make sense only after a successful open, since otherwise there is no
    // current record to look at.
    if (opened == 1) olb::SelectDatabase(0, 1);
    std::vector<bool> openSlots;
    std::string firstWord;
    if (opened == 1) {
      for (int slot = 0; slot < olb::kFileSlots; ++slot) {
        openSlots.push_back(olb::currentDatabase->fileHandle[slot].IsOpen());
      }
      // ReadWord leaves its result in the wordText of the current record, so the text is copied
      // into a string before another database becomes current.
      olb::ReadWord(0);
      firstWord = olb::currentDatabase->wordText;
    }
    const olb::DatabaseRecord* before = opened == 1 ? olb::currentDatabase : nullptr;
    std::vector<unsigned char> versionData;
    std::vector<std::uint16_t> entrySizes;
    if (before != nullptr) {
      // Copied by length and not as a string, because version data may hold zero bytes.
      versionData.assign(before->versionData, before->versionData + olb::kVersionDataSize);
      for (int slot = 0; slot < olb::kFileSlots; ++slot) {
        entrySizes.push_back(before->entrySize[slot]);
      }
    }
    const std::uint8_t hadXrefndxs = before != nullptr ? before->hasXrefndxs : 0;
    const std::uint16_t words = before != nullptr ? before->dictionarySize : 0;

    // Once more, with one open, as a second database beside the first.
    EXPECT_EQ(olb::OpenCurrentDatabase(dir), opened);
    // The reference open failed too, so the table was empty before this call and must be empty
    // after it.
    if (opened != 1) {
      EXPECT_EQ(olb::openDatabaseCount, 0);
      EXPECT_EQ(olb::currentDatabase, nullptr);
      continue;
    }
    // Fatal, because the checks below use the record in databaseTable[1].
    ASSERT_EQ(olb::openDatabaseCount, 2);
    olb::DatabaseRecord* db = olb::currentDatabase;
    ASSERT_EQ(db, olb::databaseTable[1]);
    EXPECT_EQ(db->filesOpen, 1);
    for (int slot = 0; slot < olb::kFileSlots; ++slot) {
      EXPECT_EQ(db->fileHandle[slot].IsOpen(), openSlots[static_cast<std::size_t>(slot)]) << "slot " << slot;
      EXPECT_EQ(db->entrySize[slot], entrySizes[static_cast<std::size_t>(slot)]) << "slot " << slot;
      // Opening with the files kept open loads no cache; that takes a separate call such as
      // LoadIndexCaches.
      EXPECT_EQ(db->cacheState[slot], 0) << "slot " << slot;
    }
    EXPECT_EQ(db->hasXrefndxs, hadXrefndxs);
    EXPECT_EQ(db->dictionarySize, words);
    EXPECT_EQ(std::vector<unsigned char>(db->versionData, db->versionData + olb::kVersionDataSize), versionData);
    EXPECT_EQ(olb::textndxSizes[1], olb::textndxSizes[0]);
    olb::ReadWord(0);
    EXPECT_EQ(std::string(db->wordText), firstWord);
    // The first database's files are as selecting the second left them.
    EXPECT_EQ(olb::databaseTable[0]->filesOpen, 1);
  }
  // A directory that is no database.
  olb::ResetDatabases();
  TempDir empty;
  EXPECT_EQ(olb::OpenCurrentDatabase(empty.Path()), 0);
  EXPECT_EQ(olb::openDatabaseCount, 0);
}

TEST_F(DatabaseTest, WithoutXrefndxsSlotFiveStaysClosed) {
  dbwriter::Layout layout;
  layout.withXrefndxs = false;
  ASSERT_EQ(olb::OpenDatabase(Write(layout)), 1);
  EXPECT_EQ(olb::currentDatabase->hasXrefndxs, 0);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(OpenFiles(), 5);
  EXPECT_FALSE(olb::currentDatabase->fileHandle[olb::kXrefndxsSlot].IsOpen());
}

TEST_F(DatabaseTest, AMissingRequiredFileFailsAndLeavesNothingOpen) {
  // XREFNDXS.DAT is not in the list because it is optional: without it a database opens with
  // hasXrefndxs at 0.
  for (const char* name : {"TEXT.DAT", "TEXTNDX.DAT", "TOKENS.DAT", "XREF.DAT", "XREFNDX.DAT", "VERSION.DAT",
                           "ID.DAT"}) {
    SCOPED_TRACE(name);
    olb::ResetDatabases();
    TempDir other;
    ASSERT_TRUE(dbwriter::WriteDatabase(other.Path(), spec_, dbwriter::Layout(), nullptr, nullptr));
    // Opened while the directory is still complete, so that the later failure has a current
    // database to preserve. OpenDatabase leaves the files closed, so one of them can then be
    // deleted even on a platform that refuses to delete open files.
    ASSERT_EQ(olb::OpenDatabase(other.Path()), 1);  // database 0 stays current on failure
    olb::DatabaseRecord* first = olb::currentDatabase;
    ASSERT_TRUE(platform::DeleteFile(other / name));
    EXPECT_EQ(olb::OpenDatabase(other.Path()), 0);
    EXPECT_EQ(olb::openDatabaseCount, 1);
    // A failed open must leave neither a count nor a record in the table, and must not move the
    // current pointer.
    EXPECT_EQ(olb::databaseTable[1], nullptr);
    EXPECT_EQ(olb::currentDatabase, first);
  }
}

TEST_F(DatabaseTest, SixthDatabaseAndFailedAllocationAreRefused) {
  std::string dir = Write();
  // The table takes five databases, and the same directory may fill several places in it.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(olb::OpenDatabase(dir), 1);
  EXPECT_EQ(olb::OpenDatabase(dir), 0);
  EXPECT_EQ(olb::openDatabaseCount, 5);
  olb::ResetDatabases();
  // The table was emptied just before, so the refusal below comes from memory and not from a full
  // table. The hook refuses only requests of exactly the record's size and lets the others
  // through.
  platform::ScopedAllocationFault refused([](std::size_t bytes) { return bytes == sizeof(olb::DatabaseRecord); });
  EXPECT_EQ(olb::OpenDatabase(dir), 0);
  EXPECT_EQ(olb::openDatabaseCount, 0);
}

TEST_F(DatabaseTest, SelectSwitchesFilesBetweenDatabases) {
  std::string dir = Write();
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  EXPECT_EQ(olb::currentDatabase, olb::databaseTable[1]);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(olb::databaseTable[0]->filesOpen, 1);
  // Moving to another database closes the files of the one left, so only one of the two has its
  // files open.
  olb::SelectDatabase(1, 1);
  EXPECT_EQ(olb::databaseTable[0]->filesOpen, 0);
  EXPECT_EQ(olb::databaseTable[1]->filesOpen, 1);
  olb::SelectDatabase(7, 1);  // no such database: nothing changes
  EXPECT_EQ(olb::currentDatabase, olb::databaseTable[1]);
}

TEST_F(DatabaseTest, FilesFoundCaseInsensitivelyAnySeparatorAnyLength) {
  // The part after the temporary directory is 72 characters, so the path passes 64 bytes however
  // short the temporary directory's own name is.
  std::string deep = dir_.Path() + "/Some/Rather/Long/Directory/Name/That/Goes/On/Well/Past/Sixty/Four/Bytes";
  testsupport::MakeDirectories(deep);
  dbwriter::Layout layout;
  layout.lowerCaseNames = true;
  std::string error;
  ASSERT_TRUE(dbwriter::WriteDatabase(deep, spec_, layout, nullptr, &error)) << error;
  // Mixes both separators, changes the case of the directories and ends in a separator. The
  // temporary directory's own part is passed as it stands.
  std::string asGiven = dir_.Path() + "\\some\\rather/long\\DIRECTORY/name/that/goes/on/well/past/sixty/four/bytes\\";
  ASSERT_EQ(olb::OpenDatabase(asGiven), 1);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(OpenFiles(), 6);
  // The cross references lie in a CXREF directory beside the database.
  std::string parent = dir_.Path() + "/Some/Rather/Long/Directory/Name/That/Goes/On/Well/Past/Sixty/Four";
  testsupport::MakeDirectories(parent + "/cxref");
  WriteFile(parent + "/cxref/CxRef.dat", "x");
  // The path that comes back carries the names as they are spelled on disk, not as the caller or
  // the slot's file name spells them.
  EXPECT_EQ(olb::DatabaseFilePath(asGiven, olb::kCxrefSlot), platform::NativeSeparators(parent + "/cxref/CxRef.dat"));
}

TEST_F(DatabaseTest, VersionFirstNumberToken) {
  struct Case {
    std::uint16_t stored;
    std::uint16_t expected;
  };
  // Only a stored 0 is replaced by the default 23900. Other values are kept even when they are
  // lower, as 600 shows.
  for (Case c : {Case{0, 23900}, Case{30000, 30000}, Case{600, 600}}) {
    olb::ResetDatabases();
    dbwriter::Layout layout;
    layout.firstNumberToken = c.stored;
    ASSERT_EQ(olb::OpenDatabase(Write(layout)), 1);
    EXPECT_EQ(olb::currentDatabase->firstNumberToken(), c.expected) << c.stored;
  }
}

TEST_F(DatabaseTest, ShortVersionDatIsKeptWithTheMarker) {
  std::string dir = Write();
  // The explicit length matters: the first byte is NUL, and a plain literal would give an empty
  // file.
  WriteFile(dir + "/VERSION.DAT", std::string("\x00\x04\x00\x01", 4));
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  EXPECT_EQ(olb::currentDatabase->textKind(), 4);
  EXPECT_EQ(olb::currentDatabase->numberTokensShown(), 1);
  EXPECT_EQ(olb::currentDatabase->versionData[4], 0);
  EXPECT_EQ(olb::currentDatabase->firstNumberToken(), 23900);  // 0 read, default stored
  // The marker 127 goes after the full requested length and not after the 4 bytes read, so
  // versionData needs one byte more than kVersionDataSize.
  EXPECT_EQ(olb::currentDatabase->versionData[olb::kVersionDataSize], 127);
}

TEST_F(DatabaseTest, IdParts) {
  struct Case {
    std::string id;
    std::string parts[3];
  };
  // Both '-' and '_' separate parts, and the line end is not kept. When a part is cut at 7
  // characters, the rest is skipped up to the separator, so K is still the second part of
  // "ABCDEFGHIJ-K". In the last case the 16 bytes read end at F, just before the '-', so no second
  // part is seen.
  const Case cases[] = {
      {"ABC-DE_F\r\n", {"ABC", "DE", "F"}},
      {"ABC", {"ABC", "", ""}},
      {"ABC-", {"ABC", "", ""}},
      {"", {"", "", ""}},
      {"ABCDEFGHIJ-K", {"ABCDEFG", "K", ""}},  // cut at 7 characters
      {"A-B-C-D", {"A", "B", "C"}},            // a fourth part is dropped
      {"0123456789ABCDEF-X", {"0123456", "", ""}},  // only 16 bytes are read
  };
  std::string dir = Write();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    olb::ResetDatabases();
    WriteFile(dir + "/ID.DAT", c.id);
    ASSERT_EQ(olb::OpenDatabase(dir), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(olb::currentDatabase->idParts[i]), c.parts[i]) << i;
  }
}

TEST_F(DatabaseTest, IndexHeaders) {
  std::string dir = Write();
  // TEXTNDX.DAT: format 5, size 35.
  Patch("TEXTNDX.DAT", 0, std::string("\x05\x23\x00", 3));
  // XREFNDX.DAT 2, 3, 4, 16, 0, 5, 0: fixed layout, 16 words, blocks of 10.
  Patch("XREFNDX.DAT", 0, std::string("\x02\x03\x04\x10\x00\x05\x00", 7));
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::DatabaseRecord* db = olb::currentDatabase;
  EXPECT_EQ(db->entrySize[olb::kTextndxSlot], 35);
  // The entry size is the sum of header bytes 1 and 2: 3 + 4 = 7.
  EXPECT_EQ(db->entrySize[olb::kXrefndxSlot], 7);
  EXPECT_EQ(db->xrefndxHeader1, 3);
  EXPECT_EQ(db->xrefndxHeader2, 4);
  // Bytes 3 and 4 are the word count, low byte first: 0x10, 0x00 is 16.
  EXPECT_EQ(db->dictionarySize, 16);
  // Bytes 5 and 6 give the block length in 2-byte units, low byte first: 5 becomes 10 bytes.
  EXPECT_EQ(db->spellingBlockSize, 10);
  // The block is kept in the buffer inside the record itself.
  EXPECT_EQ(db->spellingBlock, db->spellingBlockBuffer);
  EXPECT_EQ(db->entrySize[olb::kXrefndxsSlot], 67);
}

// Bytes 3 to 6 of an XREFNDX.DAT header count only with format byte 2.
TEST_F(DatabaseTest, IndexHeaderWithoutWordCount) {
  dbwriter::Layout layout;
  layout.compressedSpellings = false;
  std::string dir = Write(layout);
  // With format byte 1 the 16 and the 5 written here must be ignored. Bytes 1 and 2 still count:
  // 0x23 + 0x43 is 35 + 67 = 102.
  Patch("XREFNDX.DAT", 0, std::string("\x01\x23\x43\x10\x00\x05\x00", 7));
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::DatabaseRecord* db = olb::currentDatabase;
  EXPECT_EQ(db->entrySize[olb::kXrefndxSlot], 102);
  EXPECT_EQ(db->spellingBlockSize, 0);
  EXPECT_EQ(db->dictionarySize, written_.dictionary.size());  // counted from the file, not 16
  olb::SelectDatabase(0, 1);
  // Reading each word back also shows that the overwritten header bytes hold no part of a
  // spelling.
  for (std::size_t e = 0; e < written_.dictionary.size(); ++e) {
    olb::ReadWord(static_cast<std::uint16_t>(e));
    EXPECT_EQ(std::string(db->wordText), written_.dictionary[e].presented) << e;
  }
}

TEST_F(DatabaseTest, UnusableEntrySizesAreRefused) {
  struct Case {
    const char* file;
    std::string header;
  };
  // Each header replaces the start of an otherwise good file, so the size alone is the reason for
  // refusal. In the last case bytes 5 and 6 are 0x0101 = 257 units, or 514 bytes, just over the
  // 512 that still open.
  const Case cases[] = {
      {"TEXTNDX.DAT", std::string("\x00\x43\x00", 3)},  // format 0: entry size 3
      {"TEXTNDX.DAT", std::string("\x01\x28\x00", 3)},  // 40
      {"TEXTNDX.DAT", std::string("\x01\x44\x00", 3)},  // 68
      {"XREFNDX.DAT", std::string("\x02\x23\x28", 3)},  // list part of 40
      {"XREFNDX.DAT", std::string("\x01\x10\x00", 3)},  // 16: no room for the spelling part
      {"XREFNDX.DAT", std::string("\x02\x23\x43\x02\x00\x01\x01", 7)},  // a 514-byte spelling block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<unsigned char>(c.header[1])));
    olb::ResetDatabases();
    TempDir other;
    ASSERT_TRUE(dbwriter::WriteDatabase(other.Path(), spec_, dbwriter::Layout(), nullptr, nullptr));
    std::string content = ReadFile(other / c.file);
    content.replace(0, c.header.size(), c.header);
    WriteFile(other / c.file, content);
    EXPECT_EQ(olb::OpenDatabase(other.Path()), 0);
    EXPECT_EQ(olb::openDatabaseCount, 0);
  }
  // The largest usable spelling block, 512 bytes, opens.
  olb::ResetDatabases();
  Write();
  // Bytes 0x00, 0x01 are 256 units, so 512 bytes: the limit itself is allowed.
  Patch("XREFNDX.DAT", 5, std::string("\x00\x01", 2));
  EXPECT_EQ(olb::OpenDatabase(dir_.Path()), 1);
  EXPECT_EQ(olb::currentDatabase->spellingBlockSize, 512);
}

TEST_F(DatabaseTest, DictionarySizeFromTheFileWithoutAWordCount) {
  for (int entrySize : {7, 70, 102}) {
    SCOPED_TRACE(entrySize);
    olb::ResetDatabases();
    dbwriter::Layout layout;
    layout.compressedSpellings = false;  // format byte 1: no word count
    layout.xrefndxEntrySize = entrySize;
    spec_.extraWords.clear();
    // Forty distinct words: i = 0 gives "waa", 25 gives "wza", 26 gives "wab" and 39 gives "wnb".
    for (int i = 0; i < 40; ++i) spec_.extraWords.push_back("w" + std::string(1, static_cast<char>('a' + i % 26)) +
                                                            std::string(1, static_cast<char>('a' + i / 26)));
    ASSERT_EQ(olb::OpenDatabase(Write(layout)), 1);
    // Write refreshed written_ for this entry size, so the count worked out from the file is
    // compared with the words really written.
    EXPECT_EQ(olb::currentDatabase->dictionarySize, written_.dictionary.size());
  }
}

TEST_F(DatabaseTest, ShortReadsLeaveZerosAndTheMarker) {
  std::string dir = Write();
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::SelectDatabase(0, 1);
  std::string textndx = ReadFile(dir + "/TEXTNDX.DAT");
  std::uint32_t end = static_cast<std::uint32_t>(textndx.size());
  // Run twice, from the disk and then with the cache loaded, so that both paths are held to the
  // same bytes.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    // One byte longer than the read, for the marker. The 0xEE fill tells a byte that was zeroed
    // from one that was left alone.
    std::vector<unsigned char> buffer(11, 0xEE);
    // ReadDatabaseFile reads from the current file position, so the seek has to come first;
    // ReadDatabaseFileAt takes the offset itself.
    ASSERT_TRUE(olb::currentDatabase->fileHandle[olb::kTextndxSlot].Seek(end - 4));
    EXPECT_EQ(olb::ReadDatabaseFile(olb::kTextndxSlot, 10, buffer.data()), 4);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(buffer[i], static_cast<unsigned char>(textndx[end - 4 + i]));
    for (std::size_t i = 4; i < 10; ++i) EXPECT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[10], 127);
    std::vector<unsigned char> at(11, 0xEE);
    olb::ReadDatabaseFileAt(olb::kTextndxSlot, 10, at.data(), end - 4);
    EXPECT_EQ(at, buffer);
    std::vector<unsigned char> within(11, 0xEE);
    olb::ReadDatabaseFileAt(olb::kTextndxSlot, 10, within.data(), 0);
    EXPECT_EQ(std::string(within.begin(), within.begin() + 10), textndx.substr(0, 10));
    EXPECT_EQ(within[10], 0xEE);  // a full read sets no marker
    std::vector<unsigned char> beyond(6, 0xEE);
    olb::ReadDatabaseFileAt(olb::kTextndxSlot, 5, beyond.data(), end + 1000);
    EXPECT_EQ(beyond, (std::vector<unsigned char>{0, 0, 0, 0, 0, 127}));
    // An offset past 64 KB is past this small file too, cached or not.
    std::vector<unsigned char> far(6, 0xEE);
    // Cut to 16 bits, this offset would be 1 and would return real data from the start of the file
    // instead of zeros.
    olb::ReadDatabaseFileAt(olb::kTextndxSlot, 5, far.data(), 0x10000u + 1);
    EXPECT_EQ(far, (std::vector<unsigned char>{0, 0, 0, 0, 0, 127}));
  };
  check("disk");
  ASSERT_TRUE(olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[0]));
  ASSERT_EQ(olb::currentDatabase->cacheState[olb::kTextndxSlot], 1);
  check("cached");  // ReadDatabaseFile itself never uses the cache
  // A slot that is not open reads as an error.
  std::vector<unsigned char> closed(4, 0xEE);
  // Even on an error the buffer is zeroed and marked, so its contents are defined whatever the
  // return value.
  EXPECT_EQ(olb::ReadDatabaseFile(olb::kCxrefSlot, 3, closed.data()), -1);
  EXPECT_EQ(closed, (std::vector<unsigned char>{0, 0, 0, 127}));
}

TEST_F(DatabaseTest, IndexCaches) {
  std::string dir = Write();
  // Sets the exact size, so it can also cut: the last call takes TOKENS.DAT from 65535 bytes down
  // to 100.
  auto pad = [&](const char* name, std::size_t size) {
    std::string content = ReadFile(dir + "/" + name);
    content.resize(size, '\0');
    WriteFile(dir + "/" + name, content);
  };
  // File sizes are recorded at opening, so a changed file has to be opened anew. The reset also
  // replaces the record, which is why db is fetched again after each call.
  auto open = [&]() {
    olb::ResetDatabases();
    ASSERT_EQ(olb::OpenDatabase(dir), 1);
    olb::SelectDatabase(0, 1);
  };
  olb::DatabaseRecord* db = nullptr;

  // 65534 bytes is the largest index file that is cached; one byte more, tried below, stays on the
  // disk.
  pad("TOKENS.DAT", 65534);
  open();
  db = olb::currentDatabase;
  olb::LoadIndexCaches(1);
  EXPECT_EQ(db->cacheState[olb::kTokensSlot], 1);
  EXPECT_EQ(db->cacheData[olb::kTokensSlot].size(), 65534u);
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 1);
  // A second load allocates nothing.
  int allocations = 0;
  {
    // Returning false lets the allocation go ahead, so the hook only counts.
    platform::ScopedAllocationFault counted([&](std::size_t) {
      ++allocations;
      return false;
    });
    olb::LoadIndexCaches(1);
  }
  EXPECT_EQ(allocations, 0);
  olb::LoadIndexCaches(0);
  EXPECT_EQ(db->cacheState[olb::kTokensSlot], 0);
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 0);
  olb::LoadIndexCaches(0);  // nothing cached: nothing changes
  EXPECT_EQ(db->cacheState[olb::kTokensSlot], 0);
  olb::ReadWord(0);  // reads from the disk again
  EXPECT_EQ(std::string(db->wordText), written_.dictionary[0].presented);

  pad("TOKENS.DAT", 65535);
  open();
  db = olb::currentDatabase;
  olb::LoadIndexCaches(1);
  EXPECT_EQ(db->cacheState[olb::kTokensSlot], 0);
  // A file that is too large is passed over and the next one is still loaded, unlike refused
  // memory, which stops the loading.
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 1);

  pad("TOKENS.DAT", 100);
  open();
  db = olb::currentDatabase;
  {
    // Matches the padded TOKENS.DAT size exactly, so the cache for that file is the request
    // refused.
    platform::ScopedAllocationFault refused([](std::size_t bytes) { return bytes == 100; });
    olb::LoadIndexCaches(1);
  }
  EXPECT_EQ(db->cacheState[olb::kTokensSlot], 0);
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 0);  // not tried after the failure
  // A refusal is not remembered: once memory is available, the same call loads what it could not
  // before.
  olb::LoadIndexCaches(1);
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 1);
  // Reopening the files makes every read go to the disk.
  olb::SelectDatabase(0, 1);
  olb::CloseDatabaseFiles(0);
  olb::SelectDatabase(0, 1);
  EXPECT_EQ(db->cacheState[olb::kXrefndxSlot], 0);
}

// TEXT.DAT held whole, past the 64 KB of the index caches: every read,
// short ones and ones past the end included, gives what the disk gives.
TEST_F(DatabaseTest, WholeFileCacheReadsAsTheDiskDoes) {
  std::string dir = Write();
  std::string text = ReadFile(dir + "/TEXT.DAT");
  std::string big = text;
  while (big.size() < 70000) big += text;
  WriteFile(dir + "/TEXT.DAT", big);
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::SelectDatabase(0, 1);
  olb::DatabaseRecord* db = olb::currentDatabase;
  const std::uint32_t end = static_cast<std::uint32_t>(big.size());
  struct Read {
    std::uint32_t offset;
    std::size_t length;
  };
  // In order: the start, a longer read, one that crosses 65536 (65530 + 20), one with just 4 bytes
  // left, one exactly at the end, one far beyond it, and an empty one.
  const Read reads[] = {{0, 10}, {1, 300}, {65530, 20}, {end - 4, 10}, {end, 3}, {end + 1000, 5}, {0, 0}};
  auto readAll = [&]() {
    std::vector<std::vector<unsigned char>> got;
    for (const Read& r : reads) {
      // The extra byte shows whether a marker was set, and gives the empty read a valid buffer.
      std::vector<unsigned char> buffer(r.length + 1, 0xEE);
      olb::ReadDatabaseFileAt(olb::kTextSlot, r.length, buffer.data(), r.offset);
      got.push_back(buffer);
    }
    return got;
  };
  // The reference has to be taken before the cache is loaded, while the reads still go to the
  // file.
  auto disk = readAll();
  ASSERT_EQ(olb::LoadWholeFileCache(olb::kTextSlot), 1);
  EXPECT_EQ(db->cacheState[olb::kTextSlot], 1);
  EXPECT_EQ(db->cacheData[olb::kTextSlot].size(), big.size());
  {
    // Served from memory: nothing may touch the file now.
    db->fileHandle[olb::kTextSlot].Close();
    EXPECT_EQ(readAll(), disk);
    EXPECT_EQ(olb::LoadWholeFileCache(olb::kTextSlot), 1) << "already held";
  }
  olb::ReleaseFileCache(olb::kTextSlot);
  EXPECT_EQ(db->cacheState[olb::kTextSlot], 0);
  EXPECT_TRUE(db->cacheData[olb::kTextSlot].empty());
  EXPECT_EQ(olb::LoadWholeFileCache(olb::kTextSlot), 0) << "the file is closed";

  // Refused memory leaves the slot on the disk, reading as before.
  olb::ResetDatabases();
  ASSERT_EQ(olb::OpenDatabase(dir), 1);
  olb::SelectDatabase(0, 1);
  db = olb::currentDatabase;
  {
    // Refuses only the request for the whole file's size, so the smaller allocations made by the
    // reads and by the test still succeed.
    platform::ScopedAllocationFault refused([&](std::size_t bytes) { return bytes == big.size(); });
    EXPECT_EQ(olb::LoadWholeFileCache(olb::kTextSlot), 0);
  }
  EXPECT_EQ(db->cacheState[olb::kTextSlot], 0);
  EXPECT_EQ(readAll(), disk);
  // A slot number out of range is answered with 0, the same as a slot whose file is not open.
  EXPECT_EQ(olb::LoadWholeFileCache(-1), 0);
  EXPECT_EQ(olb::LoadWholeFileCache(olb::kCxrefSlot), 0) << "not open";
}

}  // namespace

// Database core: the table of open databases, opening and selecting, raw
// reads and the index caches.
#include "olbroutines/database.h"

#include <cstring>
#include <new>

#include "olbroutines/decoding.h"
#include "platform/paths.h"

namespace olb {

const char* const databaseFileNames[kFileSlots] = {
    "\\TEXT.DAT",    "\\TEXTNDX.DAT", "\\TOKENS.DAT", "\\XREF.DAT",        "\\XREFNDX.DAT",
    "\\XREFNDXS.DAT", "\\VERSION.DAT", "\\ID.DAT",    "\\CXREF\\CXREF.DAT", "\\CXREF\\CXREFNDX.DAT",
};

DatabaseRecord* databaseTable[kMaxDatabases] = {};
std::uint16_t openDatabaseCount = 0;
DatabaseRecord* currentDatabase = nullptr;
std::uint32_t textndxSizes[kMaxDatabases] = {};
std::uint32_t tokensSizes[kMaxDatabases] = {};
std::uint32_t xrefndxSizes[kMaxDatabases] = {};

namespace {

DatabaseRecord* RecordOf(int number) {
  if (number < 0 || number >= kMaxDatabases) return nullptr;
  return databaseTable[number];
}

// The name of a slot with '/' separators and no leading separator.
std::string RelativeName(int slot) {
  std::string name = databaseFileNames[slot] + 1;
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// Index entry sizes the block decoders can use: one-byte, 12-bit and 16-bit
// increments over a three-byte base.
bool UsablePartSize(unsigned size) { return size == 35 || size == 51 || size == 67; }

// Fills what a read could not deliver: zeros, then the 127 marker.
void MarkShortRead(unsigned char* buffer, std::size_t got, std::size_t length) {
  std::memset(buffer + got, 0, length - got);
  buffer[length] = 127;
}

// The number of entries a dictionary without a word count holds: every entry
// of the fixed layout but the one after the last (it only ends the last
// entry's verse list), or every position of the full blocks of the block
// layout, less the unused positions (control byte 0) at the end of the last.
std::uint16_t CountDictionaryEntries(DatabaseRecord& db, std::uint32_t fileSize) {
  std::uint32_t size = db.entrySize[kXrefndxSlot];
  std::uint32_t blocks = fileSize / size;
  if (blocks < 2) return 0;
  std::uint32_t entries;
  if (size == 7) {
    entries = blocks - 1;  // the last 7 bytes only close the last verse list
  } else {
    entries = (blocks - 1) * 32;
    unsigned char block[36];
    ReadDatabaseFileAt(kXrefndxSlot, 35, block, (blocks - 1) * size);
    int unused = 0;
    while (unused < 32 && (block[3 + 31 - unused] & 31) == 0) ++unused;
    entries -= static_cast<std::uint32_t>(unused);
  }
  return entries > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(entries);
}

void ReleaseRecord(int n) {
  DatabaseRecord* db = databaseTable[n];
  for (int slot = 0; slot < kFileSlots; ++slot) db->fileHandle[slot].Close();
  db->~DatabaseRecord();
  platform::MemoryInUse().Release(db);
  databaseTable[n] = nullptr;
}

}  // namespace

std::string DatabaseFilePath(const std::string& directory, int slot) {
  std::string dir = platform::StripTrailingSeparators(directory);
  if (slot == kCxrefSlot || slot == kCxrefndxSlot) {
    std::string parent = platform::DirectoryPart(platform::NativeSeparators(dir));
    return platform::FindPath(platform::JoinPath(parent, RelativeName(slot)));
  }
  return platform::FindPath(platform::JoinPath(dir, RelativeName(slot)));
}

namespace {

// Steps 1 to 3 of the open: a new record at number n of the table, current,
// with no file open. Null when the table is full or memory is refused.
DatabaseRecord* NewRecord(int n, const std::string& directory) {
  if (n >= kMaxDatabases) return nullptr;
  void* storage = platform::MemoryInUse().Allocate(sizeof(DatabaseRecord));
  if (storage == nullptr) return nullptr;
  DatabaseRecord* db = new (storage) DatabaseRecord;
  databaseTable[n] = db;
  currentDatabase = db;
  db->directory = platform::StripTrailingSeparators(directory);
  db->filesOpen = 0;
  ++openDatabaseCount;
  db->spellingBlock = db->spellingBlockBuffer;
  return db;
}

// A file size for the 32-bit size tables: 0 when unknown, capped above.
std::uint32_t SizeFor32Bits(std::int64_t size) {
  if (size < 0) return 0;
  return size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

// Opens slots 0 to 7 (slot 5 only when XREFNDXS.DAT can be read) and notes
// the sizes of the three files that may be cached. False when a required
// file cannot be opened.
bool OpenFilesOfRecord(DatabaseRecord& db, int n) {
  // XREFNDXS.DAT is optional: a directory of that name is no such file.
  std::string xrefndxsPath = DatabaseFilePath(db.directory, kXrefndxsSlot);
  db.hasXrefndxs = platform::IsRegularFile(xrefndxsPath) && platform::IsReadable(xrefndxsPath) ? 1 : 0;
  for (int slot = 0; slot <= kIdSlot; ++slot) {
    if (slot == kXrefndxsSlot && !db.hasXrefndxs) continue;
    std::string path = DatabaseFilePath(db.directory, slot);
    std::uint32_t size = SizeFor32Bits(platform::FileSize(path));
    if (slot == kTokensSlot) tokensSizes[n] = size;
    if (slot == kXrefndxSlot) xrefndxSizes[n] = size;
    if (slot == kTextndxSlot) textndxSizes[n] = size;
    if (!OpenDatabaseFile(n, slot, path)) return false;
    db.entrySize[slot] = 0;
    db.filesOpen = 1;
  }
  return true;
}

// VERSION.DAT whole into versionData, with the default first number token.
void ReadVersionData(DatabaseRecord& db, int n) {
  ReadDatabaseFile(kVersionSlot, kVersionDataSize, db.versionData);
  if (db.firstNumberToken() == 0) platform::StoreU16(db.versionData + 7, kDefaultFirstNumberToken);
  CloseDatabaseFile(n, kVersionSlot);
}

// The entry size a three-byte index header gives: byte 1, or 3 when the
// format byte is 0.
std::uint16_t HeaderEntrySize(int slot) {
  unsigned char header[4];
  ReadDatabaseFileAt(slot, 3, header, 0);
  return header[0] != 0 ? header[1] : 3;
}

// The entry sizes of the index files and the dictionary parameters of the
// XREFNDX.DAT header. Returns whether that header gives the word count.
bool ReadIndexHeaders(DatabaseRecord& db) {
  db.entrySize[kTextndxSlot] = HeaderEntrySize(kTextndxSlot);
  unsigned char header[8];
  ReadDatabaseFileAt(kXrefndxSlot, 7, header, 0);
  db.xrefndxHeader1 = header[1];
  db.xrefndxHeader2 = header[2];
  db.entrySize[kXrefndxSlot] = static_cast<std::uint16_t>(header[1] + header[2]);
  bool countGiven = header[0] == 2;
  if (countGiven) {
    db.dictionarySize = platform::LoadU16(header + 3);
    db.spellingBlockSize = static_cast<std::uint16_t>(2u * platform::LoadU16(header + 5));
  } else {
    db.spellingBlockSize = 0;
  }
  if (db.hasXrefndxs) db.entrySize[kXrefndxsSlot] = HeaderEntrySize(kXrefndxsSlot);
  return countGiven;
}

// An XREFNDXS.DAT the decoders cannot read (empty, or an unusable entry
// size) is treated as absent: the Bible opens without its numbered lists.
void DropUnusableXrefndxs(DatabaseRecord& db, int n) {
  if (!db.hasXrefndxs || UsablePartSize(db.entrySize[kXrefndxsSlot])) return;
  CloseDatabaseFile(n, kXrefndxsSlot);
  db.hasXrefndxs = 0;
  db.entrySize[kXrefndxsSlot] = 0;
}

// The one check of the entry sizes: every decoder relies on it to stay
// inside its block and the spelling buffer, and none checks them again.
bool UsableEntrySizes(const DatabaseRecord& db) {
  std::uint16_t dictionaryEntry = db.entrySize[kXrefndxSlot];
  if (!UsablePartSize(db.entrySize[kTextndxSlot])) return false;
  if (db.hasXrefndxs && !UsablePartSize(db.entrySize[kXrefndxsSlot])) return false;
  if (dictionaryEntry != 7 && (dictionaryEntry < 35 || !UsablePartSize(dictionaryEntry - 35u))) return false;
  return db.spellingBlockSize <= kSpellingBlockBufferSize;
}

}  // namespace

namespace {

// OpenDatabase; with keepFiles the main files stay open, as SelectDatabase
// (n, 1) would open them again.
int OpenRecord(const std::string& directory, bool keepFiles) {
  const int n = openDatabaseCount;
  DatabaseRecord* previous = currentDatabase;
  DatabaseRecord* db = NewRecord(n, directory);
  if (db == nullptr) return 0;
  auto fail = [&]() {
    ReleaseRecord(n);
    --openDatabaseCount;
    // The record is gone: keep the database that was current before.
    currentDatabase = previous;
    return 0;
  };
  if (!OpenFilesOfRecord(*db, n)) return fail();
  ReadVersionData(*db, n);
  bool countGiven = ReadIndexHeaders(*db);
  DropUnusableXrefndxs(*db, n);
  if (!UsableEntrySizes(*db)) return fail();
  if (!countGiven) db->dictionarySize = CountDictionaryEntries(*db, xrefndxSizes[n]);
  db->partSeparator = kSeparatorToken;
  ReadDatabaseId(n);
  if (!keepFiles) CloseDatabaseFiles(n);
  return 1;
}

}  // namespace

int OpenDatabase(const std::string& directory) { return OpenRecord(directory, false); }

int OpenCurrentDatabase(const std::string& directory) { return OpenRecord(directory, true); }

void SelectDatabase(int number, int switchFiles) {
  if (number < 0 || number >= openDatabaseCount || databaseTable[number] == nullptr) return;
  if (switchFiles) {
    int current = CurrentDatabaseNumber();
    if (current >= 0) CloseDatabaseFiles(current);
    OpenDatabaseFiles(number);
  }
  currentDatabase = databaseTable[number];
}

int OpenDatabaseFiles(int number) {
  DatabaseRecord* db = RecordOf(number);
  if (db == nullptr || db->filesOpen == 1) return 0;
  for (int slot = 0; slot < kMainFiles; ++slot) {
    if (slot == kXrefndxsSlot && !db->hasXrefndxs) continue;
    if (!OpenDatabaseFile(number, slot, DatabaseFilePath(db->directory, slot))) {
      for (int s = 0; s < slot; ++s) CloseDatabaseFile(number, s);
      return 0;
    }
  }
  db->filesOpen = 1;
  return 1;
}

void CloseDatabaseFiles(int number) {
  DatabaseRecord* db = RecordOf(number);
  if (db == nullptr || db->filesOpen == 0) return;
  for (int slot = 0; slot < kMainFiles; ++slot) CloseDatabaseFile(number, slot);
  db->filesOpen = 0;
}

int OpenDatabaseFile(int number, int slot, const std::string& path) {
  DatabaseRecord* db = RecordOf(number);
  if (db == nullptr || slot < 0 || slot >= kFileSlots) return 0;
  db->fileHandle[slot] = platform::File::Open(path, platform::OpenMode::ReadOnly);
  db->cacheState[slot] = 0;
  return db->fileHandle[slot].IsOpen() ? 1 : 0;
}

void CloseDatabaseFile(int number, int slot) {
  DatabaseRecord* db = RecordOf(number);
  if (db == nullptr || slot < 0 || slot >= kFileSlots) return;
  db->fileHandle[slot].Close();
}

long ReadDatabaseFile(int slot, std::size_t length, unsigned char* buffer) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || slot < 0 || slot >= kFileSlots || !db->fileHandle[slot].IsOpen()) {
    MarkShortRead(buffer, 0, length);
    return -1;
  }
  std::size_t got = 0;
  if (!db->fileHandle[slot].Read(buffer, length, got)) {
    MarkShortRead(buffer, 0, length);
    return -1;
  }
  if (got < length) MarkShortRead(buffer, got, length);
  return static_cast<long>(got);
}

void ReadDatabaseFileAt(int slot, std::size_t length, unsigned char* buffer, std::uint32_t offset) {
  DatabaseRecord* db = currentDatabase;
  if (db != nullptr && slot >= 0 && slot < kFileSlots && db->cacheState[slot] == 1) {
    const platform::Block& cache = db->cacheData[slot];
    std::size_t available = offset < cache.size() ? cache.size() - offset : 0;
    std::size_t got = available < length ? available : length;
    if (got > 0) std::memcpy(buffer, cache.data() + offset, got);
    if (got < length) MarkShortRead(buffer, got, length);
    return;
  }
  if (db == nullptr || slot < 0 || slot >= kFileSlots || !db->fileHandle[slot].Seek(offset)) {
    MarkShortRead(buffer, 0, length);
    return;
  }
  ReadDatabaseFile(slot, length, buffer);
}

void ReadDatabaseId(int number) {
  DatabaseRecord* db = RecordOf(number);
  if (db == nullptr) return;
  DatabaseRecord* saved = currentDatabase;
  currentDatabase = db;
  unsigned char text[17];
  long k = ReadDatabaseFile(kIdSlot, 16, text);
  currentDatabase = saved;
  CloseDatabaseFile(number, kIdSlot);
  std::memset(db->idParts, 0, sizeof db->idParts);
  int part = 0;
  int position = 0;
  for (long i = 0; i < k; ++i) {
    unsigned char c = text[i];
    if (c == '-' || c == '_') {
      ++part;
      position = 0;
      if (part >= 3) break;  // a fourth part is dropped
    } else if (c == 13 || c == 10) {
      continue;
    } else if (position < kIdPartSize - 1) {
      db->idParts[part][position++] = static_cast<char>(c);
      db->idParts[part][position] = 0;
    }
  }
}

void SetTextFilter(int flags, int mode) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  db->filterFlags = static_cast<std::uint8_t>(flags);
  db->filterMode = static_cast<std::uint8_t>(mode);
  db->filterCounter = 0;
  db->markerPhase = 0;
}

int LoadFileCache(int slot, std::uint32_t size) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || slot < 0 || slot >= kFileSlots) return 1;
  if (size >= kCacheLimit) return 1;
  platform::Block& cache = db->cacheData[slot];
  try {
    cache.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  platform::File& file = db->fileHandle[slot];
  std::size_t got = 0;
  if (file.IsOpen() && file.Seek(0) && file.Read(cache.data(), size, got) && got == size) {
    db->cacheState[slot] = 1;
  } else {
    platform::Block().swap(cache);
  }
  return 1;
}

int LoadWholeFileCache(int slot) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || slot < 0 || slot >= kFileSlots) return 0;
  if (db->cacheState[slot] == 1) return 1;
  platform::File& file = db->fileHandle[slot];
  std::uint64_t size = 0;
  if (!file.IsOpen() || !file.Size(size) || size > kWholeFileCacheLimit) return 0;
  platform::Block& cache = db->cacheData[slot];
  try {
    cache.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::size_t got = 0;
  if (file.Seek(0) && file.Read(cache.data(), cache.size(), got) && got == cache.size()) {
    db->cacheState[slot] = 1;
    return 1;
  }
  platform::Block().swap(cache);
  return 0;
}

void ReleaseFileCache(int slot) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr || slot < 0 || slot >= kFileSlots) return;
  platform::Block().swap(db->cacheData[slot]);
  db->cacheState[slot] = 0;
}

void LoadIndexCaches(int load) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  if (load) {
    if (db->cacheState[kTokensSlot] != 0) return;
    int n = CurrentDatabaseNumber();
    if (n < 0) return;
    if (!LoadFileCache(kTokensSlot, tokensSizes[n])) return;
    if (db->cacheState[kXrefndxSlot] != 0) return;
    LoadFileCache(kXrefndxSlot, xrefndxSizes[n]);
    return;
  }
  for (int slot : {kTokensSlot, kXrefndxSlot}) {
    if (db->cacheState[slot] == 1) {
      platform::Block().swap(db->cacheData[slot]);
      db->cacheState[slot] = 0;
    }
  }
}

int CurrentDatabaseNumber() {
  for (int i = 0; i < kMaxDatabases; ++i)
    if (databaseTable[i] != nullptr && databaseTable[i] == currentDatabase) return i;
  return -1;
}

void ResetDatabases() {
  for (int i = 0; i < kMaxDatabases; ++i) {
    if (databaseTable[i] != nullptr) ReleaseRecord(i);
    textndxSizes[i] = tokensSizes[i] = xrefndxSizes[i] = 0;
  }
  openDatabaseCount = 0;
  currentDatabase = nullptr;
}

}  // namespace olb

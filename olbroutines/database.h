// Online Bible routines, database core: the record of an open database, the
// table of open databases, the database files by slot number, opening and
// selecting databases, raw reads by slot and offset, and the in-memory copies
// of the small index files.
//
// All state is global and the routines are not reentrant. Every reading
// routine works on `currentDatabase`. The routines never print, prompt or
// exit; failures show in their results only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"

namespace olb {

// File slots: the position of a file's name in `databaseFileNames`.
enum FileSlot : int {
  kTextSlot = 0,       // TEXT.DAT: token bytes of every verse
  kTextndxSlot = 1,    // TEXTNDX.DAT: block index of TEXT.DAT
  kTokensSlot = 2,     // TOKENS.DAT: spellings of the dictionary words
  kXrefSlot = 3,       // XREF.DAT: verse list of every word
  kXrefndxSlot = 4,    // XREFNDX.DAT: dictionary index
  kXrefndxsSlot = 5,   // XREFNDXS.DAT: second index over XREF.DAT (optional)
  kVersionSlot = 6,    // VERSION.DAT: database parameters
  kIdSlot = 7,         // ID.DAT: database identifier
  kCxrefSlot = 8,      // CXREF\CXREF.DAT, beside the database directory
  kCxrefndxSlot = 9,   // CXREF\CXREFNDX.DAT, beside the database directory
};

constexpr int kFileSlots = 10;
constexpr int kMainFiles = 6;             // slots 0 to 5 stay open while in use
constexpr int kMaxDatabases = 5;          // entries of `databaseTable`
constexpr int kVersionDataSize = 1427;    // bytes of VERSION.DAT kept
constexpr int kSpellingBlockBufferSize = 512;
constexpr int kWordTextSize = 32;         // 31 characters and a NUL
constexpr int kIdPartSize = 8;            // 7 characters and a NUL
constexpr std::uint16_t kDefaultFirstNumberToken = 23900;
constexpr std::uint8_t kTextNotHeld = 255;  // in tokenTextLengths
constexpr std::uint32_t kCacheLimit = 65535;  // files of this size or more are never cached
// The largest file LoadWholeFileCache holds: the three-byte offsets of the
// block indexes reach 16 MB and a verse adds at most 64 KB beyond that, so
// a real TEXT.DAT is well below it.
constexpr std::uint64_t kWholeFileCacheLimit = std::uint64_t{32} << 20;

// The names, each with a leading backslash so that it can be appended to a
// directory ("\\TEXT.DAT", ..., "\\CXREF\\CXREFNDX.DAT").
extern const char* const databaseFileNames[kFileSlots];

// Everything the routines know about one open database.
struct DatabaseRecord {
  platform::File fileHandle[kFileSlots];  // open handle per slot; !IsOpen() = not open
  std::uint16_t xrefndxHeader1 = 0;       // XREFNDX.DAT header byte 1
  std::uint16_t xrefndxHeader2 = 0;       // XREFNDX.DAT header byte 2
  std::uint8_t partSeparator = 3;         // token that ends a verse part
  char idParts[3][kIdPartSize] = {};      // ID.DAT parts, NUL-terminated
  std::uint16_t spellingBlockSize = 0;    // bytes of one compressed spelling block; 0 = spellings whole
  unsigned char* spellingBlock = nullptr; // points to spellingBlockBuffer
  // One compressed block, plus the byte a short read marks with 127.
  unsigned char spellingBlockBuffer[kSpellingBlockBufferSize + 1] = {};
  std::uint8_t filterMode = 0;            // text-filter mode
  std::uint8_t filterCounter = 0;         // alternation counter
  std::uint8_t filterFlags = 0;           // text-filter flags
  std::uint8_t markerPhase = 0;           // phase advanced by phase tokens
  char wordText[kWordTextSize] = {};      // text of the current word or token
  std::uint16_t entrySize[kFileSlots] = {};  // bytes of one index entry (block) per slot
  std::uint16_t dictionarySize = 0;       // words in the dictionary
  platform::Block cacheData[kFileSlots];  // copy of a whole file per slot
  std::uint8_t cacheState[kFileSlots] = {};          // 1 = reads served from cacheData
  std::string directory;                  // as given to OpenDatabase, no trailing separator
  std::uint8_t filesOpen = 0;             // 1 while the main files are open
  std::uint8_t hasXrefndxs = 0;           // 1 when XREFNDXS.DAT was readable at open
  // VERSION.DAT's first 1427 bytes, plus the byte a short read marks with 127.
  unsigned char versionData[kVersionDataSize + 1] = {};
  std::uint32_t xrefOffset = 0;           // XREF.DAT offset of the current word's verse list
  std::uint16_t xrefLength = 0;           // byte length of that list
  std::int8_t spellingLength = 0;         // negative: stored with a small first letter
  std::uint32_t tokensOffset = 0;         // TOKENS.DAT offset of the current word's spelling
  // The text TokenToText gives each special token and dictionary word,
  // formed once for the assembly of many verses (LoadWordTexts, search.h):
  // token t's text is tokenTextPool[tokenTextStarts[t] ..] of
  // tokenTextLengths[t] characters; a length of kTextNotHeld marks a token
  // whose text is formed when needed. Empty when not held.
  std::vector<std::uint32_t> tokenTextStarts;
  std::vector<std::uint8_t> tokenTextLengths;
  std::string tokenTextPool;

  // Fields of VERSION.DAT, read from versionData (little-endian).
  std::uint8_t textKind() const { return versionData[1]; }
  std::uint8_t numberTokensShown() const { return versionData[3]; }
  std::uint8_t wideTokens() const { return versionData[5]; }
  std::uint8_t caseSensitive() const { return versionData[6]; }
  std::uint16_t firstNumberToken() const { return platform::LoadU16(versionData + 7); }
  std::uint16_t lastVerse() const { return platform::LoadU16(versionData + 9); }
  std::uint16_t secondSectionStart() const { return platform::LoadU16(versionData + 11); }
  std::uint16_t firstPrintedToken() const { return platform::LoadU16(versionData + 17); }
  // Nonzero: special token t (0 to 127) keeps its capital.
  std::uint8_t keepCase(int t) const { return versionData[19 + (t & 127)]; }
  // The 10-byte entry of special token t: a length byte and up to 9 characters.
  const unsigned char* specialTokenText(int t) const { return versionData + 147 + 10 * (t & 127); }
};

// Library globals.
extern DatabaseRecord* databaseTable[kMaxDatabases];
extern std::uint16_t openDatabaseCount;
extern DatabaseRecord* currentDatabase;
extern std::uint32_t textndxSizes[kMaxDatabases];
extern std::uint32_t tokensSizes[kMaxDatabases];
extern std::uint32_t xrefndxSizes[kMaxDatabases];

// Opens the database in `directory` (separators '/' or '\', any length, no
// trailing separator needed; file names found case-insensitively, exact name
// first). Reads VERSION.DAT, ID.DAT and the index headers, then closes the
// files again. The new database gets number `openDatabaseCount` and becomes
// current; select it with SelectDatabase(n, 1) before reading.
// Returns 1 when opened; 0 when a required file cannot be opened, when five
// databases are already open, or when an index header gives an entry size the
// decoders cannot use (TEXTNDX.DAT entries other than 35, 51 or 67 bytes, an
// XREFNDX.DAT entry other than 7 or 35 + 35/51/67 bytes, or a compressed
// spelling block over 512 bytes). XREFNDXS.DAT is optional: when it is
// absent, not a regular file, unreadable, empty or gives an entry size other
// than 35, 51 or 67 bytes the database opens without it (hasXrefndxs 0).
// On 0 nothing stays open and `openDatabaseCount` is unchanged.
int OpenDatabase(const std::string& directory);

// OpenDatabase followed by SelectDatabase(n, 1) on the new database, with
// its main files opened once instead of opened, closed and opened again:
// for a caller that goes on to read the database at once. Returns what
// OpenDatabase returns; on 1 the new database is current with its main
// files open.
int OpenCurrentDatabase(const std::string& directory);

// Makes databaseTable[number] current; with switchFiles nonzero first closes
// the main files of the database that was current and opens those of the new
// one. A number outside the open databases changes nothing.
void SelectDatabase(int number, int switchFiles);

// Opens the main files (slots 0 to 5, slot 5 only when present) of a
// database. Returns 0 when they were already open or an open failed (then the
// ones opened are closed again), nonzero otherwise.
int OpenDatabaseFiles(int number);

// Closes slots 0 to 5 of a database if its main files are open.
void CloseDatabaseFiles(int number);

// Opens `path` read-only into the slot and sets the slot's cacheState to 0.
// Returns 1 on success, 0 when the file cannot be opened.
int OpenDatabaseFile(int number, int slot, const std::string& path);

// Closes the slot's file if it is open.
void CloseDatabaseFile(int number, int slot);

// The path of a slot's file in a database directory: the directory joined
// with the slot's name, each component found case-insensitively (exact name
// first). Slots 8 and 9 lie in a CXREF directory beside the database.
std::string DatabaseFilePath(const std::string& directory, int slot);

// Reads `length` bytes from the current database's file in `slot` at its
// current position (never from a cache). Returns the count read, -1 on a read
// error or a slot that is not open. When fewer than `length` bytes arrive,
// the bytes not filled are set to 0 and buffer[length] to 127: the buffer
// must hold length + 1 bytes.
long ReadDatabaseFile(int slot, std::size_t length, unsigned char* buffer);

// Copies `length` bytes found at `offset` of the current database's file in
// `slot` into the buffer: from the slot's cache when cacheState is 1,
// otherwise from the disk with ReadDatabaseFile (including its rule for short
// reads). A cached read that runs past the end of the file delivers what the
// disk read would: zeros for the missing bytes and 127 at buffer[length].
// The buffer must hold length + 1 bytes.
void ReadDatabaseFileAt(int slot, std::size_t length, unsigned char* buffer, std::uint32_t offset);

// Reads ID.DAT (slot 7, open) and splits it into idParts at '-' and '_',
// skipping CR and LF; parts are cut at 7 characters and a fourth part is
// dropped. Closes slot 7. Called by OpenDatabase.
void ReadDatabaseId(int number);

// Sets filterFlags and filterMode of the current database to the low 8 bits
// of the arguments and filterCounter and markerPhase to 0.
void SetTextFilter(int flags, int mode);

// Loads a copy of the whole file in `slot` of the current database when
// `size` is below 65535 and the file delivers exactly `size` bytes; then the
// slot's cacheState becomes 1. Returns 0 only when the memory could not be
// allocated, 1 otherwise (cached or left uncached).
int LoadFileCache(int slot, std::uint32_t size);

// Loads a copy of the whole file in `slot` of the current database, whatever
// its size up to kWholeFileCacheLimit, so that a caller about to read most of
// it (every verse of TEXT.DAT) reads it once instead of in many small reads.
// Reads from the cache deliver what the disk would, short reads included.
// Returns 1 when the slot is cached afterwards (already, or now), 0 when it
// stays on the disk (not open, too large, memory refused, a short read).
int LoadWholeFileCache(int slot);

// Drops the slot's cache, if it has one: reads go to the disk again.
void ReleaseFileCache(int slot);

// load nonzero: caches TOKENS.DAT and then XREFNDX.DAT of the current
// database (nothing when TOKENS.DAT is already cached; XREFNDX.DAT is not
// tried when the TOKENS.DAT allocation failed). load 0: releases both.
void LoadIndexCaches(int load);

// The number of the current database in databaseTable, or -1.
int CurrentDatabaseNumber();

// Frees every record and empties the table: the state of a fresh process.
// For tests and for programs that open databases more than five times.
void ResetDatabases();

}  // namespace olb

// Reading record-file pairs (layout in recordpair/record_pair.h).
//
// A pair is found by either of its file names or by its path without an
// extension; its class comes from the file name. The index is read whole
// (at most 131 KB); records are read from the data file where an entry
// points, or, for the passes over every record, from the whole data file
// mapped into memory (read into memory where it cannot be mapped). Every
// field is checked against the bytes that are there: a short or damaged pair
// gives a defined answer, never a read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "recordpair/record_pair.h"

namespace recordpair {

// "verse", "lexicon" or "topics".
const char* ClassName(RecordClass c);
// The class of a name as ClassName gives it; false for anything else.
bool ParseClassName(const std::string& name, RecordClass* c);

// The known pair whose stem is `stem` (any case); nullptr when none.
const PairName* FindPairName(const std::string& stem);

// The stems of the known pairs, "LEX, LEX2, ...", for messages.
std::string KnownPairNames();

// The two files of a pair named by a user: "LEX", "lex.ndx", "dir/COMMENT.VKC".
struct PairLocation {
  std::string indexPath;
  std::string dataPath;
  std::string stem;               // as the user spelled it, without extension
  const PairName* known = nullptr;  // nullptr when the name is not a known pair
};

// Splits the name into directory, stem and extension and forms both file
// paths, each found case-insensitively where it exists. An extension other
// than the index's and the data file's of the stem (".NDX", ".DAT", ".VKC")
// is an error: false with a message in *error.
bool LocatePair(const std::string& name, PairLocation* location, std::string* error);

// One record header and its text, as decoded from the data file.
struct Record {
  std::uint64_t offset = 0;  // of its header in the data file
  int key = 0;               // the 16-bit key, signed (-1 dead)
  std::uint16_t length = 0;  // the length field: text bytes with the NUL
  std::string_view text;     // the text without its final NUL (all length bytes when there is none)
  bool hasNul = false;       // the last of the length bytes is the NUL
  bool Dead() const { return key == -1; }
  std::uint64_t End() const { return offset + kHeaderSize + length; }
};

enum class DecodeResult {
  kOk,
  kNoHeader,  // fewer than 4 bytes at the offset
  kCut,       // the length runs past the end of the data
};

// Decodes the record whose header lies at `offset` of `data`.
DecodeResult DecodeRecord(std::string_view data, std::uint64_t offset, Record* record);

// The data file's records in file order, from offset 0 until the end or the
// first header that is cut short or whose text runs past the end.
struct RecordWalk {
  std::vector<Record> records;
  std::uint64_t endOfWhole = 0;    // the end of the last whole record
  DecodeResult stop = DecodeResult::kOk;  // kOk: the records fill the file exactly
};
RecordWalk WalkRecords(std::string_view data);

// The entry of key k in a class, under a placement (kKeyIsEntry or
// kKeyMinusOne; see record_pair.h).
inline long EntryOfKey(long key, int shift) { return key + shift; }
// The placement a class's converter writes (its only one for verse-keyed and
// lexicon pairs).
int ConverterShift(RecordClass c);

struct DataScan;
// Whether a scan looks through each live record's text for a line feed,
// which only a check of the format needs.
enum class LineFeeds { kSkip, kFind };

// An open pair: the index in memory, the data file open for reading.
class PairReader {
 public:
  PairReader() = default;
  // Records and scans hold views of the data in memory, which a moved
  // reader would leave behind.
  PairReader(const PairReader&) = delete;
  PairReader& operator=(const PairReader&) = delete;
  // Opens both files. False with a message in *error when either cannot be
  // opened or read.
  bool Open(const std::string& indexPath, const std::string& dataPath, RecordClass recordClass,
            std::string* error);

  // The program whose name begins the message when the data file is cut
  // short while mapped (see platform::FileHandle::MapReadOnly).
  void SetProgramName(const std::string& name) { programName_ = name; }

  RecordClass Class() const { return class_; }
  int RecordCountN() const { return RecordCount(class_); }
  // Entries the index file holds (its size div 4).
  long EntryCount() const { return static_cast<long>(index_.size() / kEntrySize); }
  std::uint64_t IndexSize() const { return index_.size(); }
  std::uint64_t DataSize() const { return dataSize_; }
  // Entry e: kNoRecord when it says so or lies outside the index file.
  std::uint32_t Entry(long e) const;
  // The marker entry exists and is not all ones.
  bool MarkerSet() const;
  // The marker entry lies within the index file.
  bool HasMarker() const { return MarkerEntry(RecordCountN()) < EntryCount(); }

  // The record whose header is at `offset`, read from the data file.
  DecodeResult ReadRecordAt(std::uint64_t offset, Record* record);
  // The record that entry e points at; kNoHeader also for an empty entry.
  DecodeResult ReadEntryRecord(long e, Record* record);
  // The live record with key `key`, looked up through the entry of each
  // placement the class allows (for topics both). False when there is none.
  bool FindKey(long key, Record* record);

  // The whole data file in memory, mapped (or read where it cannot be) on
  // first use; false when it cannot be read (with *error set). Afterwards
  // records are decoded from memory.
  bool LoadData(std::string* error);
  // One pass over the data file (ScanData).
  bool ScanInto(DataScan* scan, LineFeeds lineFeeds, std::string* error);
  // A pass that fills scan->starts.
  bool CollectStarts(DataScan* scan, std::string* error);
  // The data file as LoadData made it available; valid while the reader is
  // open.
  std::string_view Data() const { return data_; }

 private:
  RecordClass class_ = RecordClass::VerseKeyed;
  std::string index_;
  platform::File dataFile_;
  std::uint64_t dataSize_ = 0;
  std::string programName_;
  std::string recordBuffer_;  // the last record read by ReadRecordAt
  std::unique_ptr<platform::FileMapping> mapping_;
  std::string readData_;  // the data file where it could not be mapped
  std::string_view data_;  // the whole data file, in one or the other
  bool dataLoaded_ = false;
};

// One pass over the data file, in file order, over the whole file in memory
// (PairReader::LoadData): the live records, where each record starts, and
// for each entry the record at its offset. It stops at the end of the file
// or at the first header or text that the file cuts short. The texts stay
// where they lie in the file.
// Kept small (16 bytes): a scan holds one for every live record, and a pass
// in key order reaches them all over the list.
struct ScannedRecord {
  std::uint64_t offset = 0;
  std::int16_t key = 0;  // never -1: dead records are only counted
  std::uint16_t length = 0;
  std::uint16_t textSize = 0;  // at most the length
  bool hasNul = false;
  bool hasLineFeed = false;  // found only by a scan with LineFeeds::kFind
  std::uint64_t End() const { return offset + kHeaderSize + length; }
};
static_assert(sizeof(ScannedRecord) == 16, "a scanned record is kept small");
struct DataScan {
  std::vector<ScannedRecord> records;  // the live records
  // The header offsets of all records, dead ones too; filled only when an
  // entry points at none of them.
  std::vector<std::uint64_t> starts;
  long deadRecords = 0;
  std::uint64_t deadBytes = 0;          // their headers and texts
  std::string_view data;                // the data file the scan passed over, which holds the texts
  std::uint64_t endOfWhole = 0;           // the end of the last whole record
  DecodeResult stop = DecodeResult::kOk;  // kOk: the records fill the file exactly
  std::uint16_t cutLength = 0;            // the length field of a record cut short (kCut)
  // For each entry 0 to N: the place in `records` of the live record whose
  // header it points at, or one of these.
  std::vector<long> entryRecords;
  static constexpr long kEmptyEntry = -1;
  static constexpr long kNotAtHeader = -2;
  static constexpr long kDeadRecord = -3;

  // The start of the record whose bytes hold `offset`; false when no whole
  // record does.
  bool HolderOf(std::uint64_t offset, std::uint64_t* start) const;
  // The record with its text, valid while the scan and its reader are.
  Record RecordOf(const ScannedRecord& scanned) const;
};
// False with a message in *error when the file cannot be read.
bool ScanData(PairReader& pair, DataScan* scan, std::string* error, LineFeeds lineFeeds = LineFeeds::kSkip);

// Asks for the first bytes of the record from memory ahead of their use: a
// pass in key order over an edited pair reaches records all over the file,
// and each would otherwise wait for memory in turn.
void FetchRecordEarly(const DataScan& scan, const ScannedRecord& record);

// The live record whose header entry e points at; nullptr when there is none.
const ScannedRecord* EntryRecord(const DataScan& scan, long e);

// Records of the pair as a reader reaches them through the index: for each
// entry 0 to N that points at the header of a live record whose key belongs
// to it under `shift`, that record; one per record (two entries at one record
// give it once), in key order, then data-file order.
// The record that entry e reaches, by the rule of ReachedRecords; nullptr
// when it reaches none. Entries 0 to N taken in order give the reached
// records in key order, without a list of them.
const ScannedRecord* ReachedRecordAt(const DataScan& scan, long e, int shift);
struct ReachedRecord {
  Record record;
  long entry = 0;
};
std::vector<ReachedRecord> ReachedRecords(const PairReader& pair, const DataScan& scan, int shift);

// The topics placement that the records of a pair use, decided by the
// entries that point at live records: kKeyIsEntry or kKeyMinusOne, and
// whether both occur. A pair with no such entry counts as the converter's.
struct Placement {
  int shift = kKeyIsEntry;
  long keyIsEntry = 0;   // entries holding key e
  long keyMinusOne = 0;  // entries holding key e + 1
  bool Mixed() const { return keyIsEntry > 0 && keyMinusOne > 0; }
};
Placement FindPlacement(const PairReader& pair, const DataScan& scan);

// Locates the pair named `name` (LocatePair) and opens it: with the class of
// its name, or `classGiven` when not null (which a name outside the known
// pairs needs). False with a message for the user in *error.
bool OpenPair(const std::string& name, const RecordClass* classGiven, PairReader* pair, PairLocation* location,
              std::string* error);

// The note of a verse-keyed pair for verse number 1 to 31102 (Genesis 1:1
// is 1), as `pairview show` finds it: the record with key verse - 1, its CR
// line breaks as they are. False when the pair has no note for the verse.
bool VerseNote(PairReader& pair, int verse, std::string* text);

}  // namespace recordpair

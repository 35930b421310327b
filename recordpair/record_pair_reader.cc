// Reading record-file pairs: names, the index, records, the passes over them.
#include "recordpair/record_pair_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/paths.h"

namespace recordpair {

namespace {

std::string UpperCase(std::string text) {
  for (char& c : text) c = platform::AsciiCapital(c);
  return text;
}

// The path of a pair file in `dir`, found whatever the case of its name.
std::string PairFile(const std::string& dir, const std::string& name) {
  return platform::FindPath(dir.empty() ? name : platform::JoinPath(dir, name));
}

std::uint64_t StatusSize(const platform::File& file) {
  std::uint64_t size = 0;
  if (!file.Size(size)) return 0;
  return size;
}

}  // namespace

const char* ClassName(RecordClass c) {
  switch (c) {
    case RecordClass::VerseKeyed:
      return "verse";
    case RecordClass::Lexicon:
      return "lexicon";
    case RecordClass::Topics:
      return "topics";
  }
  return "verse";
}

bool ParseClassName(const std::string& name, RecordClass* c) {
  for (RecordClass candidate : {RecordClass::VerseKeyed, RecordClass::Lexicon, RecordClass::Topics}) {
    if (name == ClassName(candidate)) {
      *c = candidate;
      return true;
    }
  }
  return false;
}

const PairName* FindPairName(const std::string& stem) {
  const std::string upper = UpperCase(stem);
  for (const PairName& pair : kPairNames) {
    if (upper == pair.stem) return &pair;
  }
  return nullptr;
}

std::string KnownPairNames() {
  std::string names;
  for (const PairName& pair : kPairNames) {
    if (!names.empty()) names += ", ";
    names += pair.stem;
  }
  return names;
}

bool LocatePair(const std::string& name, PairLocation* location, std::string* error) {
  const std::string dir = platform::DirectoryPart(name);
  std::string file = platform::FileNamePart(name);
  std::string extension;
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    extension = UpperCase(file.substr(dot));
    if (extension != kIndexExtension && extension != ".DAT" && extension != ".VKC") {
      *error = "'" + name + "' is not a pair: give its index (.NDX), its data file (.DAT or .VKC) or its name without "
               "an extension";
      return false;
    }
    file.erase(dot);
  }
  if (file.empty()) {
    *error = "'" + name + "' names no pair";
    return false;
  }
  location->stem = file;
  location->known = FindPairName(file);
  location->indexPath = PairFile(dir, file + kIndexExtension);
  std::string dataExtension;
  if (location->known != nullptr) {
    dataExtension = location->known->dataExtension;
  } else if (extension == ".DAT" || extension == ".VKC") {
    dataExtension = extension;
  } else {
    // A pair outside the known names: its data file is whichever exists.
    dataExtension = platform::PathExists(PairFile(dir, file + ".VKC")) ? ".VKC" : ".DAT";
  }
  location->dataPath = PairFile(dir, file + dataExtension);
  return true;
}

DecodeResult DecodeRecord(std::string_view data, std::uint64_t offset, Record* record) {
  if (offset > data.size() || data.size() - offset < static_cast<std::uint64_t>(kHeaderSize))
    return DecodeResult::kNoHeader;
  const auto* header = reinterpret_cast<const unsigned char*>(data.data() + offset);
  record->offset = offset;
  record->key = static_cast<std::int16_t>(platform::LoadU16(header));
  record->length = platform::LoadU16(header + 2);
  const std::uint64_t textStart = offset + kHeaderSize;
  if (data.size() - textStart < record->length) return DecodeResult::kCut;
  std::string_view text = data.substr(static_cast<std::size_t>(textStart), record->length);
  record->hasNul = !text.empty() && text.back() == '\0';
  if (record->hasNul) text.remove_suffix(1);
  record->text = text;
  return DecodeResult::kOk;
}

RecordWalk WalkRecords(std::string_view data) {
  RecordWalk walk;
  std::uint64_t offset = 0;
  while (offset < data.size()) {
    Record record;
    DecodeResult result = DecodeRecord(data, offset, &record);
    if (result != DecodeResult::kOk) {
      walk.stop = result;
      break;
    }
    walk.records.push_back(record);
    offset = record.End();
  }
  walk.endOfWhole = offset;
  return walk;
}

int ConverterShift(RecordClass c) { return c == RecordClass::Lexicon ? kKeyMinusOne : kKeyIsEntry; }

bool PairReader::Open(const std::string& indexPath, const std::string& dataPath, RecordClass recordClass,
                      std::string* error) {
  class_ = recordClass;
  dataLoaded_ = false;
  mapping_.reset();
  readData_.clear();
  data_ = std::string_view();
  platform::File index = platform::File::Open(indexPath, platform::OpenMode::ReadOnly);
  if (!index.IsOpen()) {
    *error = "cannot open " + indexPath + ": " + index.OpenStatus().Reason();
    return false;
  }
  // Only entries 0 to N + 1 mean anything; a larger file is read no further.
  const std::uint64_t wanted = static_cast<std::uint64_t>(MarkerEntry(RecordCount(recordClass)) + 1) * kEntrySize;
  const std::uint64_t size = std::min(StatusSize(index), wanted);
  index_.assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  platform::Status read = index.Read(&index_[0], index_.size(), got);
  if (!read) {
    *error = "cannot read " + indexPath + ": " + read.Reason();
    return false;
  }
  index_.resize(got);
  dataFile_ = platform::File::Open(dataPath, platform::OpenMode::ReadOnly);
  if (!dataFile_.IsOpen()) {
    *error = "cannot open " + dataPath + ": " + dataFile_.OpenStatus().Reason();
    return false;
  }
  dataSize_ = StatusSize(dataFile_);
  return true;
}

std::uint32_t PairReader::Entry(long e) const {
  if (e < 0 || e >= EntryCount()) return kNoRecord;
  return platform::LoadU32(reinterpret_cast<const unsigned char*>(index_.data()) + e * kEntrySize);
}

bool PairReader::MarkerSet() const { return HasMarker() && Entry(MarkerEntry(RecordCountN())) != kNoRecord; }

DecodeResult PairReader::ReadRecordAt(std::uint64_t offset, Record* record) {
  if (dataLoaded_) return DecodeRecord(data_, offset, record);
  if (offset > dataSize_ || dataSize_ - offset < static_cast<std::uint64_t>(kHeaderSize))
    return DecodeResult::kNoHeader;
  unsigned char header[kHeaderSize];
  std::size_t got = 0;
  if (!dataFile_.Seek(offset) || !dataFile_.Read(header, sizeof header, got) || got != sizeof header)
    return DecodeResult::kNoHeader;
  const std::uint16_t length = platform::LoadU16(header + 2);
  const std::uint64_t available = dataSize_ - offset - kHeaderSize;
  const std::size_t textBytes = static_cast<std::size_t>(std::min<std::uint64_t>(length, available));
  recordBuffer_.assign(reinterpret_cast<const char*>(header), sizeof header);
  recordBuffer_.resize(sizeof header + textBytes);
  if (textBytes > 0 && (!dataFile_.Read(&recordBuffer_[sizeof header], textBytes, got) || got != textBytes))
    recordBuffer_.resize(sizeof header + got);
  // Decoded from the bytes read, so that a file that shrank meanwhile is
  // seen as cut, never read past.
  DecodeResult result = DecodeRecord(recordBuffer_, 0, record);
  record->offset = offset;
  return result;
}

DecodeResult PairReader::ReadEntryRecord(long e, Record* record) {
  const std::uint32_t offset = Entry(e);
  if (offset == kNoRecord) return DecodeResult::kNoHeader;
  return ReadRecordAt(offset, record);
}

bool PairReader::FindKey(long key, Record* record) {
  const int n = RecordCountN();
  std::vector<int> shifts{ConverterShift(class_)};
  if (class_ == RecordClass::Topics) shifts.push_back(kKeyMinusOne);
  for (int shift : shifts) {
    const long e = EntryOfKey(key, shift);
    if (e < 0 || e > n) continue;
    if (ReadEntryRecord(e, record) == DecodeResult::kOk && !record->Dead() && record->key == key) return true;
  }
  return false;
}

bool PairReader::LoadData(std::string* error) {
  if (dataLoaded_) return true;
  // Mapped, the bytes are read where the system caches them, with no copy;
  // where the file cannot be mapped it is read whole.
  if (dataSize_ > 0) {
    const std::string cut = (programName_.empty() ? std::string() : programName_ + ": ") + "cannot read " +
                            dataFile_.Path() + ": the file was cut short while it was read";
    if (dataFile_.MapReadOnly(dataSize_, cut, mapping_)) {
      data_ = mapping_->Bytes();
      dataLoaded_ = true;
      return true;
    }
  }
  mapping_.reset();
  readData_.assign(static_cast<std::size_t>(dataSize_), '\0');
  std::size_t got = 0;
  platform::Status read = dataFile_.Seek(0);
  if (read && !readData_.empty()) read = dataFile_.Read(&readData_[0], readData_.size(), got);
  if (!read) {
    *error = "cannot read " + dataFile_.Path() + ": " + read.Reason();
    readData_.clear();
    return false;
  }
  readData_.resize(got);
  dataSize_ = got;
  data_ = readData_;
  dataLoaded_ = true;
  return true;
}

bool DataScan::HolderOf(std::uint64_t offset, std::uint64_t* start) const {
  if (offset >= endOfWhole) return false;
  auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  if (after == starts.begin()) return false;
  *start = *(after - 1);
  return true;
}

Record DataScan::RecordOf(const ScannedRecord& scanned) const {
  Record record;
  record.offset = scanned.offset;
  record.key = scanned.key;
  record.length = scanned.length;
  record.hasNul = scanned.hasNul;
  record.text = data.substr(static_cast<std::size_t>(scanned.offset) + kHeaderSize, scanned.textSize);
  return record;
}

namespace {

// Sorts the entries' offsets, each the offset in the high 32 bits and the
// entry in the low ones, into the order of the whole numbers. The entries
// come in ascending order, so a stable sort by offset alone gives that
// order: four passes of a radix sort on the offset bytes, which beats a
// comparison sort on the tens of thousands of entries of a full index.
// Already sorted (a pair as the converter writes it), it is left alone.
void SortPointed(std::vector<std::uint64_t>& pointed) {
  if (std::is_sorted(pointed.begin(), pointed.end())) return;
  std::vector<std::uint64_t> other(pointed.size());
  for (int shift = 32; shift < 64; shift += 8) {
    std::size_t starts[257] = {};
    for (std::uint64_t value : pointed) ++starts[((value >> shift) & 0xFF) + 1];
    for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    for (std::uint64_t value : pointed) other[starts[(value >> shift) & 0xFF]++] = value;
    pointed.swap(other);
  }
}

constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kFetchAhead = 1024;

// A hint that the byte will be read soon; nothing where the compiler has no
// way to say so.
inline void FetchEarly(const char* byte) {
#if defined(__GNUC__)
  __builtin_prefetch(byte);
#else
  static_cast<void>(byte);
#endif
}

}  // namespace

bool PairReader::ScanInto(DataScan* scan, LineFeeds lineFeeds, std::string* error) {
  *scan = DataScan();
  if (!LoadData(error)) return false;
  scan->data = data_;
  // The offsets the entries point at, in file order, to pick out their
  // records as the scan passes them.
  const long lastEntry = std::min<long>(RecordCountN(), EntryCount() - 1);
  // Each one is the offset and the entry in one number, which sorts fast.
  std::vector<std::uint64_t> pointed;
  pointed.reserve(static_cast<std::size_t>(std::max<long>(lastEntry + 1, 0)));
  for (long e = 0; e <= lastEntry; ++e) {
    if (Entry(e) != kNoRecord) pointed.push_back(static_cast<std::uint64_t>(Entry(e)) << 32 | static_cast<std::uint32_t>(e));
  }
  SortPointed(pointed);
  auto offsetOf = [&](std::size_t i) { return pointed[i] >> 32; };
  auto entryOf = [&](std::size_t i) { return static_cast<std::size_t>(pointed[i] & 0xFFFFFFFFu); };
  scan->entryRecords.assign(static_cast<std::size_t>(std::max<long>(lastEntry + 1, 0)), DataScan::kEmptyEntry);
  for (std::size_t i = 0; i < pointed.size(); ++i) scan->entryRecords[entryOf(i)] = DataScan::kNotAtHeader;
  std::size_t next = 0;  // the first of `pointed` not yet passed
  // Reserved, not touched: the pages are only used as records arrive. An
  // edited pair holds live records that no entry reaches besides those that
  // one does; twice the entries saves growing (and copying) in most pairs.
  const std::uint64_t recordGuess = 2 * static_cast<std::uint64_t>(std::max<long>(lastEntry + 16, 16));
  scan->records.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(recordGuess, data_.size() / kHeaderSize + 1)));
  // The offset of pointed[next], past the last when all are passed.
  std::uint64_t nextOffset = pointed.empty() ? ~std::uint64_t{0} : offsetOf(0);
  // Gives each entry that points at the record header at `header` the place
  // `value` and passes those that point before it.
  auto markEntries = [&](std::uint64_t header, long value) {
    while (next < pointed.size() && offsetOf(next) < header) ++next;
    for (; next < pointed.size() && offsetOf(next) == header; ++next) scan->entryRecords[entryOf(next)] = value;
    nextOffset = next < pointed.size() ? offsetOf(next) : ~std::uint64_t{0};
  };
  const char* bytes = data_.data();
  const std::size_t size = data_.size();
  std::size_t at = 0;
  // Counted here, not in *scan, which the compiler would have to update in
  // memory at every record.
  long deadRecords = 0;
  std::uint64_t deadBytes = 0;
  std::size_t fetched = 0;  // the bytes before this are asked for from memory
  for (;;) {
    // Each header is found through the length of the one before, and would
    // wait for memory in turn: every line ahead is asked for early, which
    // also keeps the processor's own fetching ahead on the file.
    for (const std::size_t ahead = std::min(size, at + kFetchAhead); fetched < ahead; fetched += kCacheLine)
      FetchEarly(bytes + fetched);
    if (size - at < static_cast<std::size_t>(kHeaderSize)) {
      scan->stop = at == size ? DecodeResult::kOk : DecodeResult::kNoHeader;
      break;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(bytes + at);
    const std::uint16_t length = platform::LoadU16(header + 2);
    if (size - at - kHeaderSize < length) {
      scan->stop = DecodeResult::kCut;
      scan->cutLength = length;
      break;
    }
    const std::int16_t key = static_cast<std::int16_t>(platform::LoadU16(header));
    if (key == -1) {
      if (nextOffset <= at) markEntries(at, DataScan::kDeadRecord);
      ++deadRecords;
      deadBytes += kHeaderSize + length;
    } else {
      ScannedRecord record;
      record.offset = at;
      record.key = key;
      record.length = length;
      if (nextOffset <= at) markEntries(at, static_cast<long>(scan->records.size()));
      std::string_view text(bytes + at + kHeaderSize, length);
      record.hasNul = !text.empty() && text.back() == '\0';
      if (record.hasNul) text.remove_suffix(1);
      record.textSize = static_cast<std::uint16_t>(text.size());
      record.hasLineFeed =
          lineFeeds == LineFeeds::kFind && std::memchr(text.data(), '\n', text.size()) != nullptr;
      scan->records.push_back(record);
    }
    at += kHeaderSize + static_cast<std::size_t>(length);
  }
  scan->endOfWhole = at;
  scan->deadRecords = deadRecords;
  scan->deadBytes = deadBytes;
  // Where every record starts is needed only to say what an entry that
  // points elsewhere points into: a second pass, for damaged pairs only.
  const bool pointsElsewhere =
      std::find(scan->entryRecords.begin(), scan->entryRecords.end(), DataScan::kNotAtHeader) !=
      scan->entryRecords.end();
  return !pointsElsewhere || CollectStarts(scan, error);
}

bool PairReader::CollectStarts(DataScan* scan, std::string* error) {
  if (!LoadData(error)) return false;
  const std::uint64_t end = std::min<std::uint64_t>(scan->endOfWhole, data_.size());
  for (std::uint64_t offset = 0; offset < end;) {
    Record record;
    if (DecodeRecord(data_, offset, &record) != DecodeResult::kOk) break;
    scan->starts.push_back(offset);
    offset = record.End();
  }
  return true;
}

bool ScanData(PairReader& pair, DataScan* scan, std::string* error, LineFeeds lineFeeds) {
  return pair.ScanInto(scan, lineFeeds, error);
}

void FetchRecordEarly(const DataScan& scan, const ScannedRecord& record) {
  // A few lines: most texts are shorter, and a longer one is read on from
  // there at the pace of memory.
  constexpr std::uint64_t kFetched = 4 * kCacheLine;
  const std::uint64_t end = std::min<std::uint64_t>({record.End(), record.offset + kFetched, scan.data.size()});
  for (std::uint64_t at = record.offset; at < end; at += kCacheLine) FetchEarly(scan.data.data() + at);
}

const ScannedRecord* EntryRecord(const DataScan& scan, long e) {
  if (e < 0 || static_cast<std::size_t>(e) >= scan.entryRecords.size()) return nullptr;
  const long place = scan.entryRecords[static_cast<std::size_t>(e)];
  return place >= 0 ? &scan.records[static_cast<std::size_t>(place)] : nullptr;
}

const ScannedRecord* ReachedRecordAt(const DataScan& scan, long e, int shift) {
  const ScannedRecord* record = EntryRecord(scan, e);
  return record != nullptr && EntryOfKey(record->key, shift) == e ? record : nullptr;
}

std::vector<ReachedRecord> ReachedRecords(const PairReader& pair, const DataScan& scan, int shift) {
  std::vector<ReachedRecord> reached;
  const long last = std::min<long>(pair.RecordCountN(), pair.EntryCount() - 1);
  reached.reserve(static_cast<std::size_t>(std::max<long>(last + 1, 0)));
  for (long e = 0; e <= last; ++e) {
    const ScannedRecord* record = ReachedRecordAt(scan, e, shift);
    if (record != nullptr) reached.push_back({scan.RecordOf(*record), e});
  }
  // Already in key order, each record once: a record is taken only from the
  // entry of its own key, and the entries are taken in ascending order, so
  // the keys ascend strictly.
  return reached;
}

Placement FindPlacement(const PairReader& pair, const DataScan& scan) {
  Placement placement;
  placement.shift = ConverterShift(pair.Class());
  const long last = std::min<long>(pair.RecordCountN(), pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) {
    const ScannedRecord* record = EntryRecord(scan, e);
    if (record == nullptr) continue;
    if (record->key == e) ++placement.keyIsEntry;
    if (record->key == e + 1) ++placement.keyMinusOne;
  }
  if (pair.Class() == RecordClass::Topics && placement.keyMinusOne > placement.keyIsEntry)
    placement.shift = kKeyMinusOne;
  return placement;
}

bool OpenPair(const std::string& name, const RecordClass* classGiven, PairReader* pair, PairLocation* location,
              std::string* error) {
  if (!LocatePair(name, location, error)) return false;
  RecordClass recordClass = RecordClass::VerseKeyed;
  if (classGiven != nullptr) {
    recordClass = *classGiven;
  } else if (location->known != nullptr) {
    recordClass = location->known->recordClass;
  } else {
    *error = "'" + location->stem + "' is not a known pair (" + KnownPairNames() +
             "); say its class with --class verse|lexicon|topics";
    return false;
  }
  return pair->Open(location->indexPath, location->dataPath, recordClass, error);
}

bool VerseNote(PairReader& pair, int verse, std::string* text) {
  if (pair.Class() != RecordClass::VerseKeyed || verse < 1 || verse > kVerseKeyedRecords) return false;
  Record record;
  if (!pair.FindKey(verse - 1, &record)) return false;
  text->assign(record.text.data(), record.text.size());
  return true;
}

}  // namespace recordpair

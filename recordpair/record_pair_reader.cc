// Reading record-file pairs: names, the index, records, the passes over them.
#include "recordpair/record_pair_reader.h"

#include <algorithm>

#include "platform/paths.h"

namespace recordpair {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string text) {
  for (char& c : text) c = Upper(c);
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
  data_.clear();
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
  data_.assign(static_cast<std::size_t>(dataSize_), '\0');
  std::size_t got = 0;
  platform::Status read = dataFile_.Seek(0);
  if (read && !data_.empty()) read = dataFile_.Read(&data_[0], data_.size(), got);
  if (!read) {
    *error = "cannot read " + dataFile_.Path() + ": " + read.Reason();
    data_.clear();
    return false;
  }
  data_.resize(got);
  dataSize_ = got;
  dataLoaded_ = true;
  return true;
}

std::vector<ReachedRecord> ReachedRecords(PairReader& pair, int shift) {
  std::vector<ReachedRecord> reached;
  const long last = std::min<long>(pair.RecordCountN(), pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) {
    Record record;
    if (pair.ReadEntryRecord(e, &record) != DecodeResult::kOk || record.Dead()) continue;
    if (EntryOfKey(record.key, shift) != e) continue;
    reached.push_back({record, e});
  }
  std::sort(reached.begin(), reached.end(), [](const ReachedRecord& a, const ReachedRecord& b) {
    return a.record.key != b.record.key ? a.record.key < b.record.key : a.record.offset < b.record.offset;
  });
  reached.erase(std::unique(reached.begin(), reached.end(),
                            [](const ReachedRecord& a, const ReachedRecord& b) {
                              return a.record.offset == b.record.offset;
                            }),
                reached.end());
  return reached;
}

Placement FindPlacement(PairReader& pair) {
  Placement placement;
  placement.shift = ConverterShift(pair.Class());
  const long last = std::min<long>(pair.RecordCountN(), pair.EntryCount() - 1);
  for (long e = 0; e <= last; ++e) {
    Record record;
    if (pair.ReadEntryRecord(e, &record) != DecodeResult::kOk || record.Dead()) continue;
    if (record.key == e) ++placement.keyIsEntry;
    if (record.key == e + 1) ++placement.keyMinusOne;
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

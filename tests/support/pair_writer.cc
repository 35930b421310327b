/*
 * Builds index and data files as byte strings in memory and puts them on disk only at the end.
 * Each index entry holds the byte offset of a record in the data string, so data only grows and
 * earlier offsets stay valid. A fresh pair comes from a list of text records; an editor then takes
 * its own copy and changes it by appending records, overwriting keys in place and redirecting
 * entries. Repeated seeded edits of that kind give a worn pair that can be reproduced.
 */
#include "tests/support/pair_writer.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/bytes.h"

namespace testsupport {

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one check covers both open and
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

PairShape ShapeOf(PairKind kind) {
  const int n = recordpair::RecordCount(kind);
  // The lexicon's key 1 is its first record, in entry 0.
  const int shift = kind == PairKind::Lexicon ? -1 : 0;
  return {n, recordpair::ConverterBlocks(n), recordpair::MarkerEntry(n), shift};
}

// The length is written as given and not compared with the bytes, so a header can disagree with
// what follows it.
std::string EncodeRawRecord(std::uint16_t key, std::uint16_t length, const std::string& bytes) {
  std::string out;
  AppendU16(out, key);
  AppendU16(out, length);
  return out + bytes;
}

// "In" becomes 7 bytes: 2 of key, 2 of length (holding 3), the text and its NUL. The text may have
// at most 65534 bytes for the length to fit 16 bits.
std::string EncodeRecord(std::uint16_t key, const std::string& text) {
  return EncodeRawRecord(key, static_cast<std::uint16_t>(text.size() + 1), text + std::string(1, '\0'));
}

std::uint32_t EntryAt(const std::string& index, long entry) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (entry < 0 || at + 4 > index.size()) return 0;
  return U32At(index, at);
}

void SetEntry(std::string& index, long entry, std::uint32_t value) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (entry < 0 || at + 4 > index.size()) throw std::out_of_range("index entry outside the index");
  PutU32(index, at, value);
}

PairFiles ConvertedPair(PairKind kind, const std::vector<TextRecord>& records) {
  PairShape shape = ShapeOf(kind);
  PairFiles files;
  // Filling with 0xFF makes each entry read as "no record". For N = 31102 that is 31103 / 8 + 1 =
  // 3888 blocks of 32 bytes, or 31104 entries, the last of which (31103) is the marker.
  files.index.assign(static_cast<std::size_t>(shape.converterBlocks * recordpair::kBlockSize), '\xFF');
  for (const TextRecord& record : records) {
    long entry = record.key + shape.converterShift;
    // An entry outside the index reads as 0, which also differs from kNoRecord, so such a record
    // is skipped rather than thrown on.
    if (EntryAt(files.index, entry) != recordpair::kNoRecord) continue;  // second definition
    // The offset must be taken before the record is appended: it is where the record will start.
    SetEntry(files.index, entry, static_cast<std::uint32_t>(files.data.size()));
    files.data += EncodeRecord(static_cast<std::uint16_t>(record.key), record.text);
  }
  return files;
}

PairEditor::PairEditor(PairKind kind, PairFiles files) : shape_(ShapeOf(kind)), files_(std::move(files)) {}

// Overwrites just the key. Length and text stay, so the records behind it keep their offsets.
void PairEditor::KillRecordAt(std::uint32_t offset) {
  if (offset + 4u > files_.data.size()) throw std::out_of_range("entry points outside the data file");
  PutU16(files_.data, offset, recordpair::kDeadKey);
}

std::uint32_t PairEditor::Append(const std::string& record) {
  std::uint32_t at = static_cast<std::uint32_t>(files_.data.size());
  files_.data += record;
  return at;
}

void PairEditor::Rewrite(int key, const std::string& text) {
  // Read the old offset before SetEntry replaces it; afterwards nothing in the index leads to the
  // old record.
  std::uint32_t old = EntryAt(files_.index, EntryOf(key));
  if (old != recordpair::kNoRecord) KillRecordAt(old);
  SetEntry(files_.index, EntryOf(key), Append(EncodeRecord(static_cast<std::uint16_t>(key), text)));
  SetMarker(1);
}

void PairEditor::Delete(int key) {
  std::uint32_t old = EntryAt(files_.index, EntryOf(key));
  if (old != recordpair::kNoRecord) KillRecordAt(old);
  SetEntry(files_.index, EntryOf(key), recordpair::kNoRecord);
  SetMarker(1);
}

void PairEditor::AppendDuplicate(int key, const std::string& text) {
  // The former record keeps its live key but loses its entry, so it can be found only by walking
  // the data.
  SetEntry(files_.index, EntryOf(key), Append(EncodeRecord(static_cast<std::uint16_t>(key), text)));
  SetMarker(1);
}

void PairEditor::AppendRaw(const std::string& bytes) {
  files_.data += bytes;
  SetMarker(1);
}

void PairEditor::SetMarker(std::uint32_t value) { SetEntry(files_.index, shape_.markerEntry, value); }

void WritePairFiles(const std::string& dir, const std::string& indexName, const std::string& dataName,
                    const PairFiles& files) {
  WriteBytes(dir + "/" + indexName, files.index);
  WriteBytes(dir + "/" + dataName, files.data);
}

}  // namespace testsupport

namespace testsupport {

std::vector<TextRecord> ReadVerseFile(const std::string& path) {
  std::vector<TextRecord> records;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The text is everything after the third tab.
    std::size_t from = 0;
    int tabs = 0;
    // With fewer than three tabs the line is skipped and uses up no key, so keys stay consecutive.
    // Further tabs belong to the text.
    for (; tabs < 3; ++tabs) {
      std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (tabs < 3) continue;
    std::string text = line.substr(from);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    records.push_back({static_cast<int>(records.size()), text});
  }
  return records;
}

PairFiles HeavilyEdited(PairKind kind, const PairFiles& pair, const std::vector<TextRecord>& records, int rounds,
                        unsigned seed) {
  PairEditor editor(kind, pair);
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&state]() {
    // Arithmetic wraps at 32 bits. The low bits of such a generator repeat in short cycles, so the
    // lowest 8 are dropped.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 1; round <= rounds; ++round) {
    for (const TextRecord& record : records) {
      std::uint32_t roll = next() % 100;
      // Rolls 0-59 rewrite, 60-62 delete, 63-64 duplicate and 65-99 leave the record alone. New
      // text is built from the original text each time, so notes do not pile up over the rounds,
      // and a deleted record can return in a later one.
      if (roll < 60) {
        editor.Rewrite(record.key, record.text + "\rNote " + std::to_string(round) + ": see also " +
                                       std::to_string(next() % 31102) + ".");
      } else if (roll < 63) {
        editor.Delete(record.key);
      } else if (roll < 65) {
        editor.AppendDuplicate(record.key, record.text + "\rCopy " + std::to_string(round) + ".");
      }
    }
  }
  return editor.Files();
}

}  // namespace testsupport

#include "tests/support/pair_writer.h"

#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

void PutU16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

PairShape ShapeOf(PairKind kind) {
  switch (kind) {
    case PairKind::VerseKeyed:
      return {31102, 3888, 31103, 0};
    case PairKind::Lexicon:
      return {14752, 1845, 14753, -1};
    case PairKind::Topics:
      return {32767, 4097, 32768, 0};
  }
  throw std::logic_error("unknown pair kind");
}

std::string EncodeRawRecord(std::uint16_t key, std::uint16_t length, const std::string& bytes) {
  std::string out(4, '\0');
  PutU16(out, 0, key);
  PutU16(out, 2, length);
  return out + bytes;
}

std::string EncodeRecord(std::uint16_t key, const std::string& text) {
  return EncodeRawRecord(key, static_cast<std::uint16_t>(text.size() + 1), text + std::string(1, '\0'));
}

std::uint32_t EntryAt(const std::string& index, long entry) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (entry < 0 || at + 4 > index.size()) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(index[at + static_cast<std::size_t>(i)]);
  return v;
}

void SetEntry(std::string& index, long entry, std::uint32_t value) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (entry < 0 || at + 4 > index.size()) throw std::out_of_range("index entry outside the index");
  for (int i = 0; i < 4; ++i) index[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

PairFiles ConvertedPair(PairKind kind, const std::vector<TextRecord>& records) {
  PairShape shape = ShapeOf(kind);
  PairFiles files;
  files.index.assign(static_cast<std::size_t>(shape.converterBlocks) * 32, '\xFF');
  for (const TextRecord& record : records) {
    long entry = record.key + shape.converterShift;
    if (EntryAt(files.index, entry) != 0xFFFFFFFFu) continue;  // second definition
    SetEntry(files.index, entry, static_cast<std::uint32_t>(files.data.size()));
    files.data += EncodeRecord(static_cast<std::uint16_t>(record.key), record.text);
  }
  return files;
}

PairEditor::PairEditor(PairKind kind, PairFiles files) : shape_(ShapeOf(kind)), files_(std::move(files)) {}

void PairEditor::KillRecordAt(std::uint32_t offset) {
  if (offset + 4u > files_.data.size()) throw std::out_of_range("entry points outside the data file");
  PutU16(files_.data, offset, 0xFFFF);
}

std::uint32_t PairEditor::Append(const std::string& record) {
  std::uint32_t at = static_cast<std::uint32_t>(files_.data.size());
  files_.data += record;
  return at;
}

void PairEditor::Rewrite(int key, const std::string& text) {
  std::uint32_t old = EntryAt(files_.index, EntryOf(key));
  if (old != 0xFFFFFFFFu) KillRecordAt(old);
  SetEntry(files_.index, EntryOf(key), Append(EncodeRecord(static_cast<std::uint16_t>(key), text)));
  SetMarker(1);
}

void PairEditor::Delete(int key) {
  std::uint32_t old = EntryAt(files_.index, EntryOf(key));
  if (old != 0xFFFFFFFFu) KillRecordAt(old);
  SetEntry(files_.index, EntryOf(key), 0xFFFFFFFFu);
  SetMarker(1);
}

void PairEditor::AppendDuplicate(int key, const std::string& text) {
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
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int round = 1; round <= rounds; ++round) {
    for (const TextRecord& record : records) {
      std::uint32_t roll = next() % 100;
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

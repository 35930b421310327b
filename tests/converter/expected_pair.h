// Builds the bytes a record-file pair should hold, and reads records back,
// with code of its own (not the writer under test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordpair/record_pair.h"
#include "tests/support/bytes.h"

namespace expectedpair {

struct Record {
  long entry;
  int key;
  std::string text;  // without the NUL
};

// Records in data-file order.
inline std::string Data(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    testsupport::AppendU16(out, static_cast<std::uint16_t>(r.key));
    testsupport::AppendU16(out, static_cast<std::uint16_t>(r.text.size() + 1));
    out += r.text;
    out += '\0';
  }
  return out;
}

// The index of a class with n records: ((n + 1) / 8 + 1) blocks of eight
// all-ones entries, each record's entry set to its data offset.
inline std::string Index(int n, const std::vector<Record>& records) {
  std::string out(static_cast<std::size_t>(recordpair::ConverterBlocks(n) * recordpair::kBlockSize), '\xff');
  std::uint32_t offset = 0;
  for (const Record& r : records) {
    testsupport::PutU32(out, static_cast<std::size_t>(r.entry) * 4, offset);
    offset += static_cast<std::uint32_t>(4 + r.text.size() + 1);
  }
  return out;
}

// The text of the record at `entry`, or "<none>" when the entry is all ones;
// "<bad>" when it points outside the data or at a record with another length.
inline std::string TextAt(const std::string& index, const std::string& data, long entry, int* key = nullptr) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (at + 4 > index.size()) return "<bad>";
  std::uint32_t offset = testsupport::U32At(index, at);
  if (offset == recordpair::kNoRecord) return "<none>";
  if (offset + 4ull > data.size()) return "<bad>";
  std::uint32_t length = testsupport::U16At(data, offset + 2);
  if (length == 0 || offset + 4ull + length > data.size() || data[offset + 4 + length - 1] != '\0') return "<bad>";
  if (key != nullptr) *key = static_cast<std::int16_t>(testsupport::U16At(data, offset));
  return data.substr(offset + 4, length - 1);
}

}  // namespace expectedpair

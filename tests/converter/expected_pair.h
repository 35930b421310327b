// Builds the bytes a record-file pair should hold, and reads records back,
// with code of its own (not the writer under test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace expectedpair {

struct Record {
  long entry;
  int key;
  std::string text;  // without the NUL
};

inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t GetLe(const std::string& in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
  return value;
}

// Records in data-file order.
inline std::string Data(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    PutLe(out, static_cast<std::uint16_t>(r.key), 2);
    PutLe(out, static_cast<std::uint32_t>(r.text.size() + 1), 2);
    out += r.text;
    out += '\0';
  }
  return out;
}

// The index of a class with n records: ((n + 1) / 8 + 1) blocks of eight
// all-ones entries, each record's entry set to its data offset.
inline std::string Index(int n, const std::vector<Record>& records) {
  std::string out(static_cast<std::size_t>(((n + 1) / 8 + 1) * 32), '\xff');
  std::uint32_t offset = 0;
  for (const Record& r : records) {
    std::string entry;
    PutLe(entry, offset, 4);
    out.replace(static_cast<std::size_t>(r.entry) * 4, 4, entry);
    offset += static_cast<std::uint32_t>(4 + r.text.size() + 1);
  }
  return out;
}

// The text of the record at `entry`, or "<none>" when the entry is all ones;
// "<bad>" when it points outside the data or at a record with another length.
inline std::string TextAt(const std::string& index, const std::string& data, long entry, int* key = nullptr) {
  std::size_t at = static_cast<std::size_t>(entry) * 4;
  if (at + 4 > index.size()) return "<bad>";
  std::uint32_t offset = GetLe(index, at, 4);
  if (offset == 0xFFFFFFFFu) return "<none>";
  if (offset + 4ull > data.size()) return "<bad>";
  std::uint32_t length = GetLe(data, offset + 2, 2);
  if (length == 0 || offset + 4ull + length > data.size() || data[offset + 4 + length - 1] != '\0') return "<bad>";
  if (key != nullptr) *key = static_cast<std::int16_t>(GetLe(data, offset, 2));
  return data.substr(offset + 4, length - 1);
}

}  // namespace expectedpair

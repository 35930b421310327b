// Internal: little-endian reads over a (pointer, size) view of a block part.
// A byte beyond the view reads as 0, so a decoder never leaves its part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace olb {

inline std::uint16_t LoadU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct PartView {
  const unsigned char* data;
  std::size_t size;

  unsigned Byte(std::size_t i) const { return i < size ? data[i] : 0u; }
  std::uint16_t U16(std::size_t i) const { return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8)); }
  std::uint32_t U24(std::size_t i) const {
    return Byte(i) | (static_cast<std::uint32_t>(Byte(i + 1)) << 8) | (static_cast<std::uint32_t>(Byte(i + 2)) << 16);
  }
};

}  // namespace olb

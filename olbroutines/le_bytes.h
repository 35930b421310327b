// Internal: checked little-endian reads over a (pointer, size) view of a
// block part. A byte beyond the view reads as 0, so a decoder never leaves
// its part. The fixed-width helpers they build on are platform::LoadU16 and
// its kin (platform/byte_coding.h), the one set for every file the system
// reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_coding.h"

namespace olb {

struct PartView {
  const unsigned char* data;
  std::size_t size;

  unsigned Byte(std::size_t i) const { return i < size ? data[i] : 0u; }
  std::uint16_t U16(std::size_t i) const {
    if (i + 2 <= size) return platform::LoadU16(data + i);
    return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8));
  }
  std::uint32_t U24(std::size_t i) const {
    if (i + 3 <= size) return platform::LoadU24(data + i);
    return Byte(i) | (static_cast<std::uint32_t>(Byte(i + 1)) << 8) | (static_cast<std::uint32_t>(Byte(i + 2)) << 16);
  }
};

}  // namespace olb

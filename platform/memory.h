// Memory for the large blocks of the programs (database records, file
// caches), behind an interface so that a test can refuse an allocation.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace platform {

class Memory {
 public:
  virtual ~Memory() = default;
  // Storage for `bytes` bytes, aligned for any object; nullptr when it
  // cannot be had.
  virtual void* Allocate(std::size_t bytes) = 0;
  // Gives back storage from Allocate. A service installed over another
  // takes its storage from the one below, so that whichever is in use when
  // a block is given back can release it.
  virtual void Release(void* block) = 0;
};

// The system's memory.
Memory& RealMemory();
// The memory in use: the real one unless another was installed.
Memory& MemoryInUse();
// Installs `memory` (nullptr: the real one); returns the one in use before.
Memory* InstallMemory(Memory* memory);

// A standard allocator over the memory in use; a refusal shows as
// std::bad_alloc, as for any container.
template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = MemoryInUse().Allocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) { MemoryInUse().Release(block); }
};
template <class T, class U>
bool operator==(const BlockAllocator<T>&, const BlockAllocator<U>&) { return true; }
template <class T, class U>
bool operator!=(const BlockAllocator<T>&, const BlockAllocator<U>&) { return false; }

// A byte block taken from the memory in use.
using Block = std::vector<unsigned char, BlockAllocator<unsigned char>>;

}  // namespace platform

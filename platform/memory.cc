/*
 * Hands out memory through a replaceable service, using malloc and free while none is installed.
 */
#include "platform/memory.h"

#include <cstdlib>

namespace platform {

namespace {

class SystemMemory : public Memory {
 public:
  // malloc(0) may return null, which callers would take for a refusal, so one byte is requested.
  void* Allocate(std::size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
  void Release(void* block) override { std::free(block); }
};

Memory* installed = nullptr;

}  // namespace

Memory& RealMemory() {
  static SystemMemory memory;
  return memory;
}

Memory& MemoryInUse() { return installed != nullptr ? *installed : RealMemory(); }

Memory* InstallMemory(Memory* memory) {
  Memory* previous = &MemoryInUse();
  installed = memory;
  return previous;
}

}  // namespace platform

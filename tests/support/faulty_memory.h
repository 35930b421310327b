// Memory that refuses chosen allocations, for tests.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "platform/memory.h"

namespace platform {

// Installs, for its lifetime, memory over the one in use that asks `refuse`
// with the size of each allocation and fails it when the answer is true.
class [[nodiscard]] ScopedAllocationFault : private Memory {
 public:
  explicit ScopedAllocationFault(std::function<bool(std::size_t bytes)> refuse)
      : refuse_(std::move(refuse)), inner_(MemoryInUse()), previous_(InstallMemory(this)) {}
  ~ScopedAllocationFault() override { InstallMemory(previous_); }
  ScopedAllocationFault(const ScopedAllocationFault&) = delete;
  ScopedAllocationFault& operator=(const ScopedAllocationFault&) = delete;

 private:
  void* Allocate(std::size_t bytes) override { return refuse_(bytes) ? nullptr : inner_.Allocate(bytes); }
  void Release(void* block) override { inner_.Release(block); }

  std::function<bool(std::size_t bytes)> refuse_;
  Memory& inner_;
  Memory* previous_;
};

}  // namespace platform

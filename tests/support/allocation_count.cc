/*
 * Replaces the global operator new and delete: the allocating forms go through Take, the releasing
 * ones through GiveBack, and both keep one shared atomic count of live blocks, which
 * LiveAllocations reads.
 */
#include "tests/support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> liveAllocations{0};

void* Take(std::size_t size) {
  // malloc(0) may return null, which the throwing forms would take for a failure, so a request for
  // no bytes asks for one.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) liveAllocations.fetch_add(1);
  return block;
}

void GiveBack(void* block) {
  // Deleting null is legal and was never counted, so it must leave the count alone.
  if (block == nullptr) return;
  liveAllocations.fetch_sub(1);
  std::free(block);
}

}  // namespace

namespace testsupport {

long LiveAllocations() { return liveAllocations.load(); }

}  // namespace testsupport

void* operator new(std::size_t size) {
  void* block = Take(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* operator new[](std::size_t size) {
  void* block = Take(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }

void operator delete(void* block) noexcept { GiveBack(block); }
void operator delete[](void* block) noexcept { GiveBack(block); }
void operator delete(void* block, std::size_t) noexcept { GiveBack(block); }
void operator delete[](void* block, std::size_t) noexcept { GiveBack(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { GiveBack(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GiveBack(block); }

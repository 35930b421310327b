// Online Bible routines, search and references: the filtering of a verse's
// tokens by verse part, alternation and phase.
//
// A token list is an array of 16-bit elements: element 0 the count n,
// elements 1 to n the kept tokens in text order. The filter state
// (filterMode, filterCounter, filterFlags, markerPhase) lives in the current
// DatabaseRecord and carries from one FilterVerseTokens call to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace olb {

// Filters the raw token bytes that fill the memory of `list` from its first
// byte (`length` bytes) and writes the token list over them; the memory must
// hold length + 1 elements. Keeps the tokens of the verse parts whose bits
// are set in partFlags (bit 0 part 0, bit 1 part 1, bit 2 part 2; a part from
// 3 on is kept exactly when part 2 is), the main text and the alternative and
// phase that the filter state selects, and number tokens only when
// keepNumbers is exactly 1. A trailing kept separator is removed. The filter
// state is continued, not reset.
void FilterVerseTokens(std::uint16_t* list, std::size_t length, std::uint16_t partFlags, std::uint8_t keepNumbers);

// The same filter from separate input bytes into `list` (room for
// length + 1 elements); `raw` and `list` must not overlap.
void FilterTokenBytes(const unsigned char* raw, std::size_t length, std::uint16_t partFlags,
                      std::uint8_t keepNumbers, std::uint16_t* list);

// Reads verse `verse` (from 1) from TEXT.DAT, sets filterCounter = 0,
// filterFlags = flags, markerPhase = 0, filterMode = mode, and filters it
// into `list`, which is resized to hold the count and the kept tokens.
void ReadFilteredVerse(std::uint16_t verse, std::vector<std::uint16_t>& list, std::uint16_t partFlags,
                       std::uint8_t flags, std::uint8_t mode, std::uint8_t keepNumbers);

// 1 when the filter state keeps `token`, 0 when it drops it; advances
// filterCounter at alternation tokens and markerPhase at phase tokens.
std::uint16_t TokenPassesFilter(std::uint16_t token);

// 1 when the phase rules (text kind 4) keep `token`, 0 when they drop it;
// advances markerPhase at the phase token 4.
std::uint16_t TokenPassesPhase(std::uint16_t token);

// ---- Saving and restoring the filter state ----

// Everything the filter reads and advances from one verse to the next: the
// four state fields of the current database. A caller that filters verses
// out of their turn saves the state a verse is entered with and restores it
// later, and so gets what filtering the verses in turn would give.
struct FilterState {
  std::uint8_t filterMode = 0;
  std::uint8_t filterCounter = 0;
  std::uint8_t filterFlags = 0;
  std::uint8_t markerPhase = 0;
};

bool operator==(const FilterState& a, const FilterState& b);
bool operator!=(const FilterState& a, const FilterState& b);

// The filter state of the current database (all zero when none is current).
FilterState SaveFilterState();

// Puts a saved state back into the current database.
void RestoreFilterState(const FilterState& state);

}  // namespace olb

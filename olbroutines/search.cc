// The verse filter: verse parts, alternations, phases and number tokens.
#include "olbroutines/search.h"

#include <cstring>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"

namespace olb {

namespace {

// The work copy that lets FilterVerseTokens write over its own input, and
// the raw bytes ReadFilteredVerse reads; both grow to the longest verse.
std::vector<unsigned char> workCopy;
std::vector<unsigned char> verseTokenBuffer;

// Parts from 3 on follow part 2's flag.
bool KeepsPart(std::uint16_t partFlags, std::size_t part) {
  return ((static_cast<unsigned>(partFlags) >> (part < 2 ? part : 2)) & 1u) != 0;
}

}  // namespace

std::uint16_t TokenPassesPhase(std::uint16_t token) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return 0;
  if (token == kPhaseToken) {
    if (++db->markerPhase >= 3) db->markerPhase = 0;
    return 0;
  }
  if (db->markerPhase == 0) return 1;
  if (db->filterMode >= 2) return db->markerPhase == 2 ? 1 : 0;
  return db->markerPhase != 2 ? 1 : 0;
}

std::uint16_t TokenPassesFilter(std::uint16_t token) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return 0;
  if (db->textKind() == kPhasedText) {
    if (!TokenPassesPhase(token)) return 0;
    if (token == kAlternationToken) {
      if (++db->filterCounter > 1) db->filterCounter = 0;
      return 0;
    }
    if (db->filterCounter == 0) return 1;
    if ((db->filterMode & 1) || (db->filterFlags & 1)) return db->filterCounter == 1 ? 1 : 0;
    return 0;
  }
  if (db->textKind() == kMarkedAlternationsText && (token == kSeparatorToken || token == kPhaseToken))
    token = kAlternationToken;
  if (token == kAlternationToken) {
    // A text whose printed tokens start at 3 has no first alternative: the
    // counter skips it.
    if (db->firstPrintedToken() == 3 && db->filterCounter == 0) db->filterCounter = 1;
    if (++db->filterCounter > 2) db->filterCounter = 0;
    return 0;
  }
  if (db->filterCounter == 0) return 1;
  if (db->filterMode & 1) return db->filterCounter == 2 ? 1 : 0;
  return db->filterCounter == 1 ? 1 : 0;
}

bool operator==(const FilterState& a, const FilterState& b) {
  return a.filterMode == b.filterMode && a.filterCounter == b.filterCounter && a.filterFlags == b.filterFlags &&
         a.markerPhase == b.markerPhase;
}

bool operator!=(const FilterState& a, const FilterState& b) { return !(a == b); }

FilterState SaveFilterState() {
  FilterState state;
  const DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return state;
  state.filterMode = db->filterMode;
  state.filterCounter = db->filterCounter;
  state.filterFlags = db->filterFlags;
  state.markerPhase = db->markerPhase;
  return state;
}

void RestoreFilterState(const FilterState& state) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) return;
  db->filterMode = state.filterMode;
  db->filterCounter = state.filterCounter;
  db->filterFlags = state.filterFlags;
  db->markerPhase = state.markerPhase;
}

namespace {

// The filter's loop over the tokens of raw[0 .. end), kept tokens into
// list[1 ..]; returns their count before a trailing separator is removed.
// Texts without phases and marked alternations, nearly all of them, take
// the rules of TokenPassesFilter for them on a counter held in a local, so
// that the stores into the list do not make every token reload the record;
// the token width and the kind of text are fixed for the loop, so that the
// loop tests neither.
template <bool kWide, bool kPlainAlternations>
std::size_t FilterLoop(const unsigned char* raw, std::size_t end, std::uint16_t partFlags, std::uint8_t keepNumbers,
                       std::uint16_t* list, DatabaseRecord& db) {
  // Tokens from `limit` on are dropped numbers (none when numbers are kept).
  const std::uint32_t limit = keepNumbers == 1 ? 0x10000u : db.firstNumberToken();
  const std::uint16_t separator = db.partSeparator;
  std::size_t n = 0;
  std::size_t saved = 0;
  std::size_t part = 0;
  std::size_t i = 0;
  std::uint8_t counter = db.filterCounter;
  while (i < end) {
    const std::uint16_t t = NextToken(raw, end, &i, kWide);
    if (t >= limit) continue;
    // Nearly every token: in the main text and above the control tokens
    // (the alternation token is 0), kept with nothing more to decide.
    if (kPlainAlternations && counter == 0 && t > separator) {
      list[++n] = t;
      continue;
    }
    if (kPlainAlternations) {
      if (t == kAlternationToken) {
        if (db.firstPrintedToken() == 3 && counter == 0) counter = 1;
        if (++counter > 2) counter = 0;
        continue;
      }
      if (counter != 0 && counter != ((db.filterMode & 1) ? 2 : 1)) continue;
    } else if (!TokenPassesFilter(t)) {
      continue;
    }
    list[++n] = t;
    if (t == separator) {
      if (!KeepsPart(partFlags, part)) n = saved;
      saved = n;
      ++part;
    }
  }
  if (kPlainAlternations) db.filterCounter = counter;
  if (!KeepsPart(partFlags, part)) n = saved;
  return n;
}

}  // namespace

void FilterTokenBytes(const unsigned char* raw, std::size_t length, std::uint16_t partFlags,
                      std::uint8_t keepNumbers, std::uint16_t* list) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) {
    list[0] = 0;
    return;
  }
  // Counts are 16-bit: a verse is at most 65535 bytes.
  if (length > 0xFFFF) length = 0xFFFF;
  const bool wide = db->wideTokens() != 0;
  // A stray last byte of an odd-length wide stream is no token.
  const std::size_t end = wide ? length & ~static_cast<std::size_t>(1) : length;
  const bool plain = db->textKind() != kPhasedText && db->textKind() != kMarkedAlternationsText;
  std::size_t n = 0;
  if (wide) {
    n = plain ? FilterLoop<true, true>(raw, end, partFlags, keepNumbers, list, *db)
              : FilterLoop<true, false>(raw, end, partFlags, keepNumbers, list, *db);
  } else {
    n = plain ? FilterLoop<false, true>(raw, end, partFlags, keepNumbers, list, *db)
              : FilterLoop<false, false>(raw, end, partFlags, keepNumbers, list, *db);
  }
  if (n >= 1 && list[n] == db->partSeparator) --n;
  list[0] = static_cast<std::uint16_t>(n);
}

void FilterVerseTokens(std::uint16_t* list, std::size_t length, std::uint16_t partFlags, std::uint8_t keepNumbers) {
  if (length > 0xFFFF) length = 0xFFFF;
  workCopy.resize(length + 1);
  std::memcpy(workCopy.data(), list, length);
  FilterTokenBytes(workCopy.data(), length, partFlags, keepNumbers, list);
}

void ReadFilteredVerse(std::uint16_t verse, std::vector<std::uint16_t>& list, std::uint16_t partFlags,
                       std::uint8_t flags, std::uint8_t mode, std::uint8_t keepNumbers) {
  DatabaseRecord* db = currentDatabase;
  if (db == nullptr) {
    list.assign(1, 0);
    return;
  }
  std::size_t length = ReadVerseBytes(verse, verseTokenBuffer);
  db->filterCounter = 0;
  db->filterFlags = flags;
  db->markerPhase = 0;
  db->filterMode = mode;
  list.resize(length + 1);
  FilterTokenBytes(verseTokenBuffer.data(), length, partFlags, keepNumbers, list.data());
  list.resize(static_cast<std::size_t>(list[0]) + 1);
}

}  // namespace olb

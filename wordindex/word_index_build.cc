#include "wordindex/word_index_build.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"

// How the build stays linear.
//
// Filtering every verse of every word's verse list in turn costs the total
// length of the lists times the length of a verse. But the filter's result
// for a verse depends only on the verse and on the state it is entered with
// (the alternation counter and the phase, nine combinations at most), and
// that state is in almost every verse the fresh one. So the words are taken
// in chunks of whole verse lists, and for each chunk:
//
//   1. the verse lists are read, in dictionary order;
//   2. every verse they name is filtered once, entered with the fresh state,
//      in verse order; for each word of the chunk the verses it stands in
//      and its parts there are collected, in verse order, and the state
//      each verse leaves behind is kept;
//   3. the (word, verse) pairs are walked in the build's order carrying the
//      filter state: a pair entered with the fresh state takes its parts
//      from a merge of the word's list with what step 2 collected, and the
//      leaving state from step 2; any other pair (inside an alternation left
//      open by the previous verse, or of a list out of order) filters its
//      verse for that state, once per verse and state, and looks the token
//      up there.
//
// Every pair therefore gets exactly the parts and the state that filtering
// the verses in the build's order would give, and every byte written is the
// same.

namespace wordindex {

namespace {

constexpr std::uint16_t kAllParts = 7;
constexpr std::uint8_t kDropNumbers = 0;
// The entry with the highest token that 16 bits hold; the run ends there.
constexpr std::uint32_t kEntryLimit = 65536 - olb::kFirstWordToken;
constexpr std::size_t kVerses = 65536;
// Pairs read before a chunk is processed: bounds the memory, however long
// the lists of a dictionary are.
constexpr std::size_t kDefaultChunkPairs = std::size_t{1} << 23;
std::size_t chunkPairs = kDefaultChunkPairs;
// Records kept for verses entered in an open alternative, before the cache
// starts afresh.
constexpr std::size_t kOpenStateEntries = std::size_t{1} << 22;
// Progress text collected before it goes to the console.
constexpr std::size_t kProgressBatch = 1024;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The bit of verse part p in a nibble.
std::uint8_t PartBit(unsigned part) { return static_cast<std::uint8_t>(1u << std::min(part, 3u)); }

// The filter state carried between verses: filterCounter and markerPhase.
using FilterState = std::uint16_t;
constexpr FilterState kFreshState = 0;

FilterState CurrentState() {
  return static_cast<FilterState>(olb::currentDatabase->filterCounter | (olb::currentDatabase->markerPhase << 8));
}

void EnterState(FilterState state) {
  olb::currentDatabase->filterCounter = static_cast<std::uint8_t>(state & 0xFF);
  olb::currentDatabase->markerPhase = static_cast<std::uint8_t>(state >> 8);
}

// Reads and filters one verse.
class VerseFilter {
 public:
  // Filters verse v entered with `state`; tokens() holds the token list.
  // Returns the state the verse leaves behind.
  FilterState Run(std::uint16_t verse, FilterState state) {
    olb::ReadVerseBytes(verse, bytes_);
    list_.resize(bytes_.size() + 1);
    EnterState(state);
    olb::FilterTokenBytes(bytes_.data(), bytes_.size(), kAllParts, kDropNumbers, list_.data());
    return CurrentState();
  }
  std::uint16_t count() const { return list_[0]; }
  const std::uint16_t* tokens() const { return list_.data() + 1; }

 private:
  std::vector<unsigned char> bytes_;
  std::vector<std::uint16_t> list_;
};

// A verse filtered from a given state: the state it leaves and, for every
// token in it, the parts it stands in (token << 4 | parts, sorted).
struct VerseRecord {
  FilterState exit = kFreshState;
  std::vector<std::uint32_t> parts;
};

std::uint8_t PartsOf(const VerseRecord& record, std::uint16_t token) {
  std::uint32_t key = static_cast<std::uint32_t>(token) << 4;
  auto it = std::lower_bound(record.parts.begin(), record.parts.end(), key);
  if (it == record.parts.end() || (*it >> 4) != token) return 0;
  return static_cast<std::uint8_t>(*it & 15);
}

// The verses met in a state other than the one step 2 covers.
class OpenStateVerses {
 public:
  const VerseRecord& Get(std::uint16_t verse, FilterState state, VerseFilter& filter, std::uint8_t separator) {
    std::uint32_t key = (static_cast<std::uint32_t>(state) << 16) | verse;
    auto it = records_.find(key);
    if (it != records_.end()) return it->second;
    if (held_ > kOpenStateEntries) {
      records_.clear();
      held_ = 0;
    }
    VerseRecord record;
    record.exit = filter.Run(verse, state);
    unsigned part = 0;
    for (std::uint16_t i = 0; i < filter.count(); ++i) {
      std::uint16_t token = filter.tokens()[i];
      if (token == separator) {
        ++part;
        continue;
      }
      record.parts.push_back((static_cast<std::uint32_t>(token) << 4) | PartBit(part));
    }
    std::sort(record.parts.begin(), record.parts.end());
    // One element per token, its parts ORed together.
    std::size_t kept = 0;
    for (std::uint32_t element : record.parts) {
      if (kept > 0 && (record.parts[kept - 1] >> 4) == (element >> 4)) {
        record.parts[kept - 1] |= element & 15;
      } else {
        record.parts[kept++] = element;
      }
    }
    record.parts.resize(kept);
    held_ += kept + 1;
    return records_.emplace(key, std::move(record)).first->second;
  }

 private:
  std::unordered_map<std::uint32_t, VerseRecord> records_;
  std::size_t held_ = 0;
};

// Reads the verse lists of the words in dictionary order. The lists lie one
// after the other in XREF.DAT, so they are served from one read of a window
// of the file, expanded by the same decoder a direct read uses; the bytes a
// list gets are those a read of its own would deliver (zeros past the end
// of the file included). Lists that do not lie in order are read one by one.
class ListReader {
 public:
  void Read(std::uint16_t length, std::uint32_t offset, std::uint16_t* list) {
    if (length == 0) {
      list[0] = 0;
      return;
    }
    const std::uint64_t end = std::uint64_t{offset} + length;
    if (!held_ || offset < start_ || end > start_ + kWindow) {
      // Lists scattered over the file would make every window a waste.
      if (length > kWindow || (loads_ >= 16 && loads_ * 4 > hits_)) {
        olb::ReadVerseList(olb::kXrefSlot, length, list, offset);
        return;
      }
      olb::ReadDatabaseFileAt(olb::kXrefSlot, kWindow, window_.data(), offset);
      start_ = offset;
      held_ = true;
      ++loads_;
    } else {
      ++hits_;
    }
    olb::ExpandVerseList(list, length, window_.data() + (offset - start_));
  }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 18;
  std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindow + 1, 0);
  std::uint32_t start_ = 0;
  bool held_ = false;
  std::size_t loads_ = 0;  // windows read
  std::size_t hits_ = 0;   // lists found in the window already held
};

// A verse and a word's parts in it.
struct Pair {
  std::uint16_t verse;
  std::uint8_t parts;
};

// True when the places are those of the list's n verses, in its order.
bool SameVerses(const Pair* found, const std::uint16_t* verses, std::uint32_t n) {
  bool same = true;
  for (std::uint32_t k = 0; k < n; ++k) same &= found[k].verse == verses[k];
  return same;
}

// The part of `found` a word fills: the next place and the end of its share.
struct Slot {
  std::uint32_t next;
  std::uint32_t end;
};

struct Chunk {
  std::uint32_t firstEntry = 0;
  // The verse lists of the chunk's words, each read straight into place
  // with its count in front: word w's verses are list[begin[w] .. end[w]).
  std::vector<std::uint16_t> list;
  std::size_t used = 0;
  std::vector<std::uint32_t> begin;
  std::vector<std::uint32_t> end;
  // Where word w stands when the verses are entered with the fresh state:
  // found[begin[w] .. slots[w].next), in verse order.
  std::vector<Pair> found;
  std::vector<Slot> slots;
  // Per word: 1 when `found` answers for its list (the list never goes down
  // and the text holds the word in no more verses than the list names).
  std::vector<std::uint8_t> usable;

  void Reset(std::uint32_t entry) {
    firstEntry = entry;
    used = 0;
    begin.clear();
    end.clear();
    usable.clear();
  }
  std::uint32_t Words() const { return static_cast<std::uint32_t>(begin.size()); }
  // Room for the next verse list (count first) at the end of `list`.
  std::uint16_t* Tail() {
    if (list.size() < used + olb::kVerseListElements)
      list.resize(std::max(2 * list.size(), used + olb::kVerseListElements));
    return list.data() + used;
  }
  // Takes the list just read into Tail() as the next word's.
  void Commit() {
    const std::uint16_t* verses = list.data() + used + 1;
    const std::uint32_t n = list[used];
    unsigned down = 0;
    for (std::uint32_t k = 1; k < n; ++k) down |= verses[k] < verses[k - 1];
    usable.push_back(down ? 0 : 1);
    begin.push_back(static_cast<std::uint32_t>(used + 1));
    end.push_back(static_cast<std::uint32_t>(used + 1 + n));
    used += 1 + n;
  }
};

class Builder {
 public:
  Builder(platform::Console& console, platform::BufferedWriter& wds, platform::BufferedWriter& xrf)
      : console_(console), wds_(wds), xrf_(xrf), db_(*olb::currentDatabase) {}

  BuildOutcome Run();

 private:
  bool FindFirstWord();
  void PrintEstimateAndLoadCaches();
  void FillFreshStateParts();
  bool WriteMaps();
  void Progress(const std::string& text);
  void ProgressNumber(std::uint32_t number);
  void FlushProgress();

  platform::Console& console_;
  platform::BufferedWriter& wds_;
  platform::BufferedWriter& xrf_;
  olb::DatabaseRecord& db_;

  std::uint32_t end_ = 0;         // one past the last entry the walk may read
  std::uint32_t firstEntry_ = 0;  // s0
  FilterState state_ = kFreshState;
  bool anyVerseLeavesState_ = false;  // in the chunk, entered with the fresh state
  Chunk chunk_;
  VerseFilter filter_;
  OpenStateVerses openState_;
  std::vector<FilterState> freshExit_ = std::vector<FilterState>(kVerses, kFreshState);
  std::vector<std::uint8_t> named_ = std::vector<std::uint8_t>(kVerses, 0);
  std::vector<std::uint8_t> map_;
  std::string progress_;
};

bool Builder::FindFirstWord() {
  end_ = std::min<std::uint32_t>(db_.dictionarySize, kEntryLimit);
  for (firstEntry_ = 0; firstEntry_ < end_; ++firstEntry_) {
    olb::ReadWord(static_cast<std::uint16_t>(firstEntry_));
    if (IsLetter(db_.wordText[0])) return true;
  }
  return false;
}

void Builder::PrintEstimateAndLoadCaches() {
  std::uint8_t found = 0;
  std::uint16_t estimate = olb::FindWord("zuz", &found);
  console_.Write(platform::Format("\nProcessing approx %d records, Please Wait.\n", estimate));
  olb::LoadIndexCaches(1);
  int number = olb::CurrentDatabaseNumber();
  if (number >= 0) olb::LoadFileCache(olb::kTextndxSlot, olb::textndxSizes[number]);
  std::string held;
  if (db_.cacheState[olb::kTextndxSlot]) held += "TEXTNDX cached  ";
  if (db_.cacheState[olb::kTokensSlot]) held += "TOKENS cached  ";
  if (db_.cacheState[olb::kXrefndxSlot]) held += "XREFNDX cached";
  console_.Write(held + "\n");
}

// Step 2 of the chunk: every verse the chunk names, filtered once from the
// fresh state; each word's verses are collected in verse order.
void Builder::FillFreshStateParts() {
  Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  const std::uint32_t firstToken = c.firstEntry + olb::kFirstWordToken;
  anyVerseLeavesState_ = false;
  c.found.resize(c.used);
  // One more slot and parts byte than there are words: tokens that are not
  // words of the chunk all go to that one, so the scan below needs no
  // branch for them.
  c.slots.resize(words + 1);
  for (std::uint32_t w = 0; w < words; ++w) c.slots[w] = Slot{c.begin[w], c.end[w]};
  c.slots[words] = Slot{0, 0};
  Slot* slots = c.slots.data();
  Pair* found = c.found.data();
  const std::uint8_t separator = db_.partSeparator;
  std::vector<std::uint8_t> wordParts(words + 1, 0);
  std::vector<std::uint32_t> touched;
  for (std::uint32_t w = 0; w < words; ++w)
    for (std::uint32_t i = c.begin[w]; i < c.end[w]; ++i) named_[c.list[i]] = 1;
  for (std::size_t v = 0; v < kVerses; ++v) {
    if (!named_[v]) continue;
    named_[v] = 0;
    const std::uint16_t verse = static_cast<std::uint16_t>(v);
    freshExit_[v] = filter_.Run(verse, kFreshState);
    anyVerseLeavesState_ |= freshExit_[v] != kFreshState;
    const std::uint16_t* tokens = filter_.tokens();
    const std::uint16_t count = filter_.count();
    if (touched.size() < count + 1u) touched.resize(count + 1u);
    std::uint32_t* touchedWords = touched.data();
    std::size_t touchedCount = 0;
    std::uint8_t* partsOf = wordParts.data();
    unsigned part = 0;
    std::uint8_t bit = PartBit(0);
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::uint16_t token = tokens[i];
      if (token == separator) {
        bit = PartBit(++part);
        continue;
      }
      const std::uint32_t offset = static_cast<std::uint32_t>(token) - firstToken;  // wraps below the chunk
      const std::uint32_t w = offset < words ? offset : words;
      // Branch-free: the word is listed once, the first time it shows.
      touchedWords[touchedCount] = w;
      touchedCount += partsOf[w] == 0;
      partsOf[w] |= bit;
    }
    // Each word's places go straight into its share of `found`: the shares
    // are known from the list lengths, so this is a counting sort of the
    // places from verse order into word order.
    // The places lie far apart: ask for their cache lines first, so that
    // the stores below do not wait on them one by one.
    for (std::size_t i = 0; i < touchedCount; ++i) __builtin_prefetch(found + slots[touchedWords[i]].next, 1);
    for (std::size_t i = 0; i < touchedCount; ++i) {
      const std::uint32_t w = touchedWords[i];
      if (w == words) {
        partsOf[w] = 0;
        continue;
      }
      Slot& slot = slots[w];
      if (slot.next < slot.end) {
        found[slot.next++] = Pair{verse, partsOf[w]};
      } else {
        c.usable[w] = 0;  // in more verses than its list names
      }
      partsOf[w] = 0;
    }
  }
}

// Step 3 of the chunk: the pairs in the build's order, and the files.
bool Builder::WriteMaps() {
  const Chunk& c = chunk_;
  for (std::uint32_t w = 0; w < c.Words(); ++w) {
    const std::uint32_t entry = c.firstEntry + w;
    const std::uint16_t token = static_cast<std::uint16_t>(entry + olb::kFirstWordToken);
    wds_.AppendU32(static_cast<std::uint32_t>(xrf_.Appended()));
    ProgressNumber(entry);
    const std::uint32_t first = c.begin[w];
    const std::uint32_t n = c.end[w] - first;
    const Pair* found = c.found.data() + first;
    const Pair* foundEnd = c.found.data() + (c.usable[w] ? c.slots[w].next : first);
    map_.assign((n + 1) / 2, 0);
    const std::uint16_t* verses = c.list.data() + first;
    std::uint32_t k = 0;
    if (c.usable[w] && !anyVerseLeavesState_ && state_ == kFreshState) {
      // No verse of the chunk changes the state: the whole list is read
      // with the fresh state.
      if (static_cast<std::uint32_t>(foundEnd - found) == n && SameVerses(found, verses, n)) {
        // The usual case: the word stands in every verse of its list, so
        // nibble k is its k-th place.
        for (; k + 1 < n; k += 2)
          map_[k / 2] = static_cast<std::uint8_t>(found[k].parts | (found[k + 1].parts << 4));
        if (k < n) map_[k / 2] = found[k].parts;
        k = n;
      }
      for (; k < n; ++k) {
        const std::uint16_t verse = verses[k];
        while (found != foundEnd && found->verse < verse) ++found;
        const std::uint8_t parts = found != foundEnd && found->verse == verse ? found->parts : 0;
        map_[k / 2] |= static_cast<std::uint8_t>(parts << (4 * (k & 1)));
      }
    }
    for (; k < n; ++k) {
      const std::uint16_t verse = verses[k];
      std::uint8_t parts = 0;
      if (state_ == kFreshState && c.usable[w]) {
        while (found != foundEnd && found->verse < verse) ++found;
        if (found != foundEnd && found->verse == verse) parts = found->parts;
        state_ = freshExit_[verse];
      } else {
        const VerseRecord& record = openState_.Get(verse, state_, filter_, db_.partSeparator);
        parts = PartsOf(record, token);
        state_ = record.exit;
      }
      map_[k / 2] |= static_cast<std::uint8_t>(parts << (4 * (k & 1)));
    }
    if (!map_.empty()) xrf_.Append(map_.data(), map_.size());
    Progress("\b\b\b\b\b");
    if (!wds_.Ok() || !xrf_.Ok()) return false;
  }
  return true;
}

void Builder::Progress(const std::string& text) {
  progress_ += text;
  if (progress_.size() >= kProgressBatch) FlushProgress();
}

// The dictionary index as "%d" prints it.
void Builder::ProgressNumber(std::uint32_t number) {
  char digits[12];
  char* at = digits + sizeof digits;
  do {
    *--at = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  progress_.append(at, digits + sizeof digits);
}

void Builder::FlushProgress() {
  if (progress_.empty()) return;
  console_.Write(progress_);
  progress_.clear();
}

BuildOutcome Builder::Run() {
  BuildOutcome outcome;
  olb::SetTextFilter(kAllParts, 0);
  if (!FindFirstWord()) {
    outcome.status = BuildOutcome::kNoLetterWord;
    return outcome;
  }
  wds_.AppendU16(static_cast<std::uint16_t>(firstEntry_ + olb::kFirstWordToken));
  PrintEstimateAndLoadCaches();

  ListReader lists;
  std::uint32_t entry = firstEntry_;
  bool more = true;
  while (more) {
    chunk_.Reset(entry);
    while (chunk_.used < chunkPairs) {
      if (entry >= end_) {
        more = false;
        break;
      }
      olb::ReadWord(static_cast<std::uint16_t>(entry));
      if (!IsLetter(db_.wordText[0])) {
        more = false;
        break;
      }
      std::uint16_t* list = chunk_.Tail();
      lists.Read(db_.xrefLength, db_.xrefOffset, list);
      if (list[0] == olb::kListDidNotFit) {
        FlushProgress();
        olb::LoadIndexCaches(0);
        outcome.status = BuildOutcome::kListTooLong;
        outcome.word = db_.wordText;
        return outcome;
      }
      chunk_.Commit();
      ++entry;
    }
    FillFreshStateParts();
    if (!WriteMaps()) {
      FlushProgress();
      olb::LoadIndexCaches(0);
      outcome.status = BuildOutcome::kWriteFailed;
      return outcome;
    }
  }
  wds_.AppendU32(static_cast<std::uint32_t>(xrf_.Appended()));
  FlushProgress();
  olb::LoadIndexCaches(0);
  if (!wds_.Ok() || !xrf_.Ok()) outcome.status = BuildOutcome::kWriteFailed;
  return outcome;
}

}  // namespace

void SetChunkPairs(std::size_t pairs) { chunkPairs = pairs == 0 ? kDefaultChunkPairs : pairs; }

BuildOutcome WriteWordIndex(platform::Console& console, platform::BufferedWriter& wds, platform::BufferedWriter& xrf) {
  Builder builder(console, wds, xrf);
  return builder.Run();
}

bool BuildWordIndex(platform::Console& console, OutputFiles& files, const std::string& olbpath) {
  BuildOutcome outcome = WriteWordIndex(console, *files.wds, *files.xrf);
  switch (outcome.status) {
    case BuildOutcome::kComplete:
      return CommitOutputs(files, console);
    case BuildOutcome::kNoLetterWord:
      console.Write(platform::Format("\a\nNo word of the dictionary in %s begins with a letter.\n"
                                     "No supplemental files were made. Check and restart.\n",
                                     olbpath.c_str()));
      break;
    case BuildOutcome::kListTooLong:
      console.Write(platform::Format("\a\nThe verse list of %s holds more than 32000 verses.\n"
                                     "%s is likely invalid. Check and restart.\n",
                                     outcome.word.c_str(), olbpath.c_str()));
      break;
    case BuildOutcome::kWriteFailed:
      ReportWriteFailure(files, console);
      break;
  }
  AbandonOutputs(files);
  return false;
}

}  // namespace wordindex

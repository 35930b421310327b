#include "wordindex/word_index_build.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"

// How the build stays linear.
//
// Filtering every verse of every word's verse list in turn costs the total
// length of the lists times the length of a verse. But the filter's result
// for a verse depends only on the verse and on the filter state it is
// entered with (saved and restored whole through the library; in a build
// only the alternation counter and the phase change, nine combinations at
// most), and that state is in almost every verse the fresh one. So the words are taken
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

using olb::FilterState;

constexpr std::uint16_t kAllParts = 7;
constexpr std::uint8_t kDropNumbers = 0;
// The entry with the highest token that 16 bits hold; the run ends there.
constexpr std::uint32_t kEntryLimit = 65536 - olb::kFirstWordToken;
constexpr std::size_t kVerses = 65536;
// Records kept for verses entered in an open alternative, before the cache
// starts afresh.
constexpr std::size_t kOpenStateEntries = std::size_t{1} << 22;
// Progress text collected before it goes to the console.
constexpr std::size_t kProgressBatch = 1024;

// The bit of verse part p in a nibble.
std::uint8_t PartBit(unsigned part) { return static_cast<std::uint8_t>(1u << std::min(part, 3u)); }

// Reads the token bytes of verses. The chunks read nearly every verse in
// ascending order, and the verses lie one after the other in TEXT.DAT: they
// are served from one read of a window of the file that follows them, so
// that the text is read once instead of with a seek and a read for each
// verse. The bytes a verse gets are those a read of its own would deliver
// (zeros past the end of the file included).
class VerseReader {
 public:
  // The bytes of the verse; valid until the next call.
  const unsigned char* Read(std::uint16_t verse, std::size_t* length) {
    std::uint32_t offset = 0;
    const std::uint16_t n = olb::LocateItem(verse, olb::kTextndxSlot, &offset);
    *length = n;
    const std::uint64_t end = std::uint64_t{offset} + n;
    if (!held_ || offset < start_ || end > start_ + kWindow) {
      olb::ReadDatabaseFileAt(olb::kTextSlot, kWindow, window_.data(), offset);
      start_ = offset;
      held_ = true;
    }
    return window_.data() + (offset - start_);
  }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 17;
  // A verse is at most 65535 bytes: a window read at its offset holds it.
  static_assert(kWindow > 0xFFFF, "the window holds the longest verse");
  std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindow + 1, 0);
  std::uint32_t start_ = 0;
  bool held_ = false;
};

// Reads and filters one verse.
class VerseFilter {
 public:
  // Filters verse v entered with `state`; tokens() holds the token list.
  // Returns the state the verse leaves behind.
  FilterState Run(std::uint16_t verse, const FilterState& state) {
    std::size_t length = 0;
    const unsigned char* bytes = reader_.Read(verse, &length);
    list_.resize(length + 1);
    olb::RestoreFilterState(state);
    olb::FilterTokenBytes(bytes, length, kAllParts, kDropNumbers, list_.data());
    return olb::SaveFilterState();
  }
  std::uint16_t count() const { return list_[0]; }
  const std::uint16_t* tokens() const { return list_.data() + 1; }

 private:
  VerseReader reader_;
  std::vector<std::uint16_t> list_;
};

// A verse filtered from a given state: the state it leaves and, for every
// token in it, the parts it stands in (token << 4 | parts, sorted).
struct VerseRecord {
  FilterState exit;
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
  const VerseRecord& Get(std::uint16_t verse, const FilterState& state, VerseFilter& filter,
                         std::uint8_t separator) {
    Key key{verse, state};
    auto it = records_.find(key);
    if (it != records_.end()) return it->second;
    if (held_ > kOpenStateEntries) {
      records_.clear();
      held_ = 0;
    }
    VerseRecord record;
    record.exit = filter.Run(verse, state);
    CollectParts(filter, separator, record.parts);
    held_ += record.parts.size() + 1;
    return records_.emplace(key, std::move(record)).first->second;
  }

 private:
  struct Key {
    std::uint16_t verse;
    FilterState state;
    bool operator==(const Key& other) const { return verse == other.verse && state == other.state; }
  };
  // The hash only spreads the keys; equality is the state's own.
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      const FilterState& s = key.state;
      return std::uint32_t{key.verse} ^ std::uint32_t{s.filterCounter} << 16 ^ std::uint32_t{s.markerPhase} << 20 ^
             std::uint32_t{s.filterMode} << 24 ^ std::uint32_t{s.filterFlags} << 28;
    }
  };

  // One element per token of the list, its parts ORed together, sorted.
  static void CollectParts(const VerseFilter& filter, std::uint8_t separator, std::vector<std::uint32_t>& parts) {
    unsigned part = 0;
    for (std::uint16_t i = 0; i < filter.count(); ++i) {
      std::uint16_t token = filter.tokens()[i];
      if (token == separator) {
        ++part;
        continue;
      }
      parts.push_back((static_cast<std::uint32_t>(token) << 4) | PartBit(part));
    }
    std::sort(parts.begin(), parts.end());
    std::size_t kept = 0;
    for (std::uint32_t element : parts) {
      if (kept > 0 && (parts[kept - 1] >> 4) == (element >> 4)) {
        parts[kept - 1] |= element & 15;
      } else {
        parts[kept++] = element;
      }
    }
    parts.resize(kept);
  }

  std::unordered_map<Key, VerseRecord, KeyHash> records_;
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
      if (loads_ >= 16 && loads_ * 4 > hits_) {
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
  // A list is at most 65535 bytes: a window read at its offset holds it.
  static_assert(kWindow > 0xFFFF, "the window holds the longest list");
  std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindow + 1, 0);
  std::uint32_t start_ = 0;
  bool held_ = false;
  std::size_t loads_ = 0;  // windows read
  std::size_t hits_ = 0;   // lists found in the window already held
};

// The dictionary entries in the order the build walks them, read a batch
// at a time so that each compressed block of spellings is decoded once.
class WordWalk {
 public:
  const olb::DictionaryWord& Get(std::uint32_t entry) {
    if (entry < first_ || entry - first_ >= words_.size()) {
      first_ = entry;
      olb::ReadWords(entry, kBatch, words_);
    }
    return words_[entry - first_];
  }

 private:
  static constexpr std::uint32_t kBatch = 1024;
  std::vector<olb::DictionaryWord> words_;
  std::uint32_t first_ = 0;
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

// Walks a word's places in verse order beside its verse list (which never
// goes down): the parts of each verse asked for, 0 where the word is not.
class PlaceCursor {
 public:
  PlaceCursor(const Pair* begin, const Pair* end) : at_(begin), end_(end) {}
  std::uint8_t PartsAt(std::uint16_t verse) {
    while (at_ != end_ && at_->verse < verse) ++at_;
    return at_ != end_ && at_->verse == verse ? at_->parts : 0;
  }

 private:
  const Pair* at_;
  const Pair* end_;
};

// The part of `found` a word fills: the next place and the end of its share.
struct Slot {
  std::uint32_t next;
  std::uint32_t end;
};

struct Chunk {
  std::uint32_t firstEntry = 0;
  // The verse lists of the chunk's words, one after the other: word w's
  // verses are list[start[w] .. start[w + 1]).
  std::vector<std::uint16_t> list;
  std::vector<std::uint32_t> start;
  // Where word w stands when the verses are entered with the fresh state:
  // found[start[w] .. slots[w].next), in verse order.
  std::vector<Pair> found;
  std::vector<Slot> slots;
  // Per word: 1 when `found` answers for its list (the list never goes down
  // and the text holds the word in no more verses than the list names).
  std::vector<std::uint8_t> usable;

  void Reset(std::uint32_t entry) {
    firstEntry = entry;
    list.clear();
    start.assign(1, 0);
    usable.clear();
  }
  std::uint32_t Words() const { return static_cast<std::uint32_t>(start.size() - 1); }
  // Appends the next word's verse list (count first).
  void Add(const std::uint16_t* verses) {
    const std::uint16_t n = verses[0];
    bool up = true;
    for (std::uint16_t k = 2; k <= n; ++k) up &= verses[k] >= verses[k - 1];
    list.insert(list.end(), verses + 1, verses + 1 + n);
    usable.push_back(up ? 1 : 0);
    start.push_back(static_cast<std::uint32_t>(list.size()));
  }
};

// The words of the chunk one verse holds, each listed once with its parts.
struct VerseWords {
  std::vector<std::uint32_t> words;  // chunk word numbers; Words() stands for any other token
  std::vector<std::uint8_t> parts;   // by word number, that spare one included; 0 between verses
  std::size_t count = 0;
};

class Builder {
 public:
  Builder(platform::Console& console, platform::BufferedWriter& wds, platform::BufferedWriter& xrf,
          const BuildOptions& options)
      : console_(console), wds_(wds), xrf_(xrf), options_(options), db_(*olb::currentDatabase) {}

  BuildOutcome Run();

 private:
  bool FindFirstWord();
  void PrintEstimateAndLoadCaches();
  bool ReadChunk(std::uint32_t& entry, WordWalk& dictionary, ListReader& lists, BuildOutcome& outcome);
  void FillFreshStateParts();
  void PrepareSlots();
  void MarkNamedVerses();
  void GatherVerseWords(VerseWords& held) const;
  void StorePlaces(std::uint16_t verse, VerseWords& held);
  bool WriteMaps();
  void FillMap(std::uint32_t w);
  void Progress(const std::string& text);
  void ProgressNumber(std::uint32_t number);
  void FlushProgress();

  platform::Console& console_;
  platform::BufferedWriter& wds_;
  platform::BufferedWriter& xrf_;
  const BuildOptions options_;
  olb::DatabaseRecord& db_;

  std::uint32_t end_ = 0;         // one past the last entry the walk may read
  std::uint32_t firstEntry_ = 0;  // s0
  FilterState fresh_;             // the state the build starts with
  FilterState state_;             // the state carried to the next verse
  bool anyVerseLeavesState_ = false;  // in the chunk, entered with the fresh state
  Chunk chunk_;
  VerseFilter filter_;
  OpenStateVerses openState_;
  std::vector<FilterState> freshExit_ = std::vector<FilterState>(kVerses);
  std::vector<std::uint8_t> named_ = std::vector<std::uint8_t>(kVerses, 0);
  std::vector<std::uint16_t> verseList_ = std::vector<std::uint16_t>(olb::kVerseListElements, 0);
  std::vector<std::uint8_t> map_;
  std::string progress_;
};

bool Builder::FindFirstWord() {
  end_ = std::min<std::uint32_t>(db_.dictionarySize, kEntryLimit);
  for (firstEntry_ = 0; firstEntry_ < end_; ++firstEntry_) {
    olb::ReadWord(static_cast<std::uint16_t>(firstEntry_));
    if (platform::IsAsciiLetter(db_.wordText[0])) return true;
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

// Step 1: the verse lists of the next words from `entry` on, up to the
// chunk's bound or the end of the run; the first entry that does not begin
// with a letter ends the run (end_ becomes that entry). False when a list
// did not fit; `outcome` then says so.
bool Builder::ReadChunk(std::uint32_t& entry, WordWalk& dictionary, ListReader& lists, BuildOutcome& outcome) {
  chunk_.Reset(entry);
  // At least one word a chunk, whatever the bound.
  while ((chunk_.list.size() < options_.chunkPairs || chunk_.Words() == 0) && entry < end_) {
    const olb::DictionaryWord& word = dictionary.Get(entry);
    if (!platform::IsAsciiLetter(word.wordText[0])) {
      end_ = entry;
      break;
    }
    lists.Read(word.xrefLength, word.xrefOffset, verseList_.data());
    if (verseList_[0] == olb::kListDidNotFit) {
      outcome.status = BuildOutcome::kListTooLong;
      outcome.word = word.wordText;
      return false;
    }
    chunk_.Add(verseList_.data());
    ++entry;
  }
  return true;
}

// Step 2 of the chunk: every verse the chunk names, filtered once from the
// fresh state; each word's verses are collected in verse order.
void Builder::FillFreshStateParts() {
  anyVerseLeavesState_ = false;
  PrepareSlots();
  MarkNamedVerses();
  const std::uint32_t words = chunk_.Words();
  VerseWords held;
  held.parts.assign(words + 1, 0);
  for (std::size_t v = 0; v < kVerses; ++v) {
    if (!named_[v]) continue;
    named_[v] = 0;
    const std::uint16_t verse = static_cast<std::uint16_t>(v);
    freshExit_[v] = filter_.Run(verse, fresh_);
    anyVerseLeavesState_ |= freshExit_[v] != fresh_;
    GatherVerseWords(held);
    StorePlaces(verse, held);
  }
}

// Each word's share of `found` is as long as its verse list. One more slot
// than there are words: tokens that are not words of the chunk all go to
// that one, so the scan of a verse needs no branch for them.
void Builder::PrepareSlots() {
  Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  c.found.resize(c.list.size());
  c.slots.resize(words + 1);
  for (std::uint32_t w = 0; w < words; ++w) c.slots[w] = Slot{c.start[w], c.start[w + 1]};
  c.slots[words] = Slot{0, 0};
}

void Builder::MarkNamedVerses() {
  for (std::uint16_t verse : chunk_.list) named_[verse] = 1;
}

// The chunk's words in the verse just filtered, with the parts they stand in.
void Builder::GatherVerseWords(VerseWords& held) const {
  const std::uint32_t words = chunk_.Words();
  const std::uint32_t firstToken = chunk_.firstEntry + olb::kFirstWordToken;
  const std::uint8_t separator = db_.partSeparator;
  const std::uint16_t* tokens = filter_.tokens();
  const std::uint16_t count = filter_.count();
  if (held.words.size() < count + 1u) held.words.resize(count + 1u);
  std::uint32_t* touched = held.words.data();
  std::uint8_t* partsOf = held.parts.data();
  std::size_t touchedCount = 0;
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
    touched[touchedCount] = w;
    touchedCount += partsOf[w] == 0;
    partsOf[w] |= bit;
  }
  held.count = touchedCount;
}

// Each word's places go straight into its share of `found`: the shares are
// known from the list lengths, so this is a counting sort of the places
// from verse order into word order. Leaves held.parts all 0 again.
void Builder::StorePlaces(std::uint16_t verse, VerseWords& held) {
  Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  Slot* slots = c.slots.data();
  Pair* found = c.found.data();
  const std::uint32_t* touched = held.words.data();
  std::uint8_t* partsOf = held.parts.data();
  // The places lie far apart: ask for their cache lines first, so that the
  // stores below do not wait on them one by one.
  for (std::size_t i = 0; i < held.count; ++i) __builtin_prefetch(found + slots[touched[i]].next, 1);
  for (std::size_t i = 0; i < held.count; ++i) {
    const std::uint32_t w = touched[i];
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

// Step 3 of the chunk: the pairs in the build's order, and the files.
bool Builder::WriteMaps() {
  for (std::uint32_t w = 0; w < chunk_.Words(); ++w) {
    wds_.AppendU32(static_cast<std::uint32_t>(xrf_.Appended()));
    ProgressNumber(chunk_.firstEntry + w);
    FillMap(w);
    if (!map_.empty()) xrf_.Append(map_.data(), map_.size());
    Progress("\b\b\b\b\b");
    if (!wds_.Ok() || !xrf_.Ok()) return false;
  }
  return true;
}

// The map of chunk word w, carrying the filter state through its verses.
void Builder::FillMap(std::uint32_t w) {
  const Chunk& c = chunk_;
  const std::uint16_t token = static_cast<std::uint16_t>(c.firstEntry + w + olb::kFirstWordToken);
  const std::uint32_t first = c.start[w];
  const std::uint32_t n = c.start[w + 1] - first;
  const std::uint16_t* verses = c.list.data() + first;
  const Pair* found = c.found.data() + first;
  const Pair* foundEnd = c.found.data() + (c.usable[w] ? c.slots[w].next : first);
  map_.assign((n + 1) / 2, 0);
  auto setNibble = [&](std::uint32_t k, std::uint8_t parts) {
    map_[k / 2] = static_cast<std::uint8_t>(map_[k / 2] | (parts << (4 * (k & 1))));
  };
  PlaceCursor places(found, foundEnd);
  if (c.usable[w] && !anyVerseLeavesState_ && state_ == fresh_) {
    // No verse of the chunk changes the state: the whole list is read with
    // the fresh state.
    if (static_cast<std::uint32_t>(foundEnd - found) == n && SameVerses(found, verses, n)) {
      // The usual case: the word stands in every verse of its list, so
      // nibble k is its k-th place.
      std::uint32_t k = 0;
      for (; k + 1 < n; k += 2) map_[k / 2] = static_cast<std::uint8_t>(found[k].parts | (found[k + 1].parts << 4));
      if (k < n) map_[k / 2] = found[k].parts;
      return;
    }
    for (std::uint32_t k = 0; k < n; ++k) setNibble(k, places.PartsAt(verses[k]));
    return;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint16_t verse = verses[k];
    if (state_ == fresh_ && c.usable[w]) {
      setNibble(k, places.PartsAt(verse));
      state_ = freshExit_[verse];
    } else {
      const VerseRecord& record = openState_.Get(verse, state_, filter_, db_.partSeparator);
      setNibble(k, PartsOf(record, token));
      state_ = record.exit;
    }
  }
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
  fresh_ = olb::SaveFilterState();
  state_ = fresh_;
  if (!FindFirstWord()) {
    outcome.status = BuildOutcome::kNoLetterWord;
    return outcome;
  }
  wds_.AppendU16(static_cast<std::uint16_t>(firstEntry_ + olb::kFirstWordToken));
  PrintEstimateAndLoadCaches();

  ListReader lists;
  WordWalk dictionary;
  std::uint32_t entry = firstEntry_;
  while (entry < end_ && outcome.status == BuildOutcome::kComplete) {
    if (!ReadChunk(entry, dictionary, lists, outcome)) break;
    FillFreshStateParts();
    if (!WriteMaps()) outcome.status = BuildOutcome::kWriteFailed;
  }
  if (outcome.status == BuildOutcome::kComplete) {
    wds_.AppendU32(static_cast<std::uint32_t>(xrf_.Appended()));
    if (!wds_.Ok() || !xrf_.Ok()) outcome.status = BuildOutcome::kWriteFailed;
  }
  FlushProgress();
  olb::LoadIndexCaches(0);
  return outcome;
}

}  // namespace

void WalkEntries(std::uint32_t first, std::uint32_t end, const std::function<bool(std::uint32_t)>& visit) {
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr) return;
  end = std::min<std::uint32_t>(end, kEntryLimit);
  // Entries whose tokens the text shows as numbers are read one by one.
  std::uint32_t walked = end;
  if (db->numberTokensShown()) {
    std::uint32_t numbers = db->firstNumberToken();
    walked = std::min(end, numbers > olb::kFirstWordToken ? numbers - olb::kFirstWordToken : 0);
  }
  bool going = true;
  if (first < walked) {
    olb::WalkWordTokens(first + olb::kFirstWordToken, walked + olb::kFirstWordToken, [&](std::uint16_t token) {
      if (going) going = visit(token - std::uint32_t{olb::kFirstWordToken});
    });
  }
  for (std::uint32_t entry = std::max(first, walked); going && entry < end; ++entry) {
    olb::ReadWord(static_cast<std::uint16_t>(entry));
    going = visit(entry);
  }
}

WordRun FindWordRun() {
  WordRun run;
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr) return run;
  // The same bounds and the same letter test as the build's run: from the
  // first entry that begins with a letter to the next that does not.
  const std::uint32_t end = std::min<std::uint32_t>(db->dictionarySize, kEntryLimit);
  std::uint32_t firstEntry = end;
  std::uint32_t last = end;
  WalkEntries(0, end, [&](std::uint32_t entry) {
    bool letter = platform::IsAsciiLetter(db->wordText[0]);
    if (firstEntry == end) {
      if (letter) firstEntry = entry;
      return true;
    }
    if (letter) return true;
    last = entry;
    return false;
  });
  if (firstEntry >= end) return run;
  run.found = true;
  run.firstToken = static_cast<std::uint16_t>(firstEntry + olb::kFirstWordToken);
  run.words = last - firstEntry;
  return run;
}

WordRun FindWordRun(std::vector<olb::DictionaryWord>& entries) {
  WordRun run;
  entries.clear();
  olb::DatabaseRecord* db = olb::currentDatabase;
  if (db == nullptr) return run;
  const std::uint32_t end = std::min<std::uint32_t>(db->dictionarySize, kEntryLimit);
  olb::ReadWords(0, end, entries);
  // ReadWords may give a first letter in capitals where the text shows it
  // small: a letter either way, as the build's test needs.
  std::uint32_t firstEntry = 0;
  while (firstEntry < entries.size() && !platform::IsAsciiLetter(entries[firstEntry].wordText[0])) ++firstEntry;
  if (firstEntry >= entries.size()) return run;
  std::uint32_t last = firstEntry + 1;
  while (last < entries.size() && platform::IsAsciiLetter(entries[last].wordText[0])) ++last;
  run.found = true;
  run.firstToken = static_cast<std::uint16_t>(firstEntry + olb::kFirstWordToken);
  run.words = last - firstEntry;
  return run;
}

BuildOutcome WriteWordIndex(platform::Console& console, platform::BufferedWriter& wds, platform::BufferedWriter& xrf,
                            const BuildOptions& options) {
  Builder builder(console, wds, xrf, options);
  return builder.Run();
}

bool BuildWordIndex(platform::Console& console, OutputFiles& files, const std::string& olbpath,
                    const BuildOptions& options) {
  BuildOutcome outcome = WriteWordIndex(console, *files.wds, *files.xrf, options);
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

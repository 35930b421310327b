#include "wordindex/word_index_build.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/ascii.h"
#include "platform/threads.h"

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
//
// Step 2 is most of the work. For a text whose alternations are plain, each
// verse is scanned on its own, so a large chunk's verses are cut into runs
// of about the same length of text, scanned at the same time from a copy of
// TEXT.DAT in memory: each run keeps its own place in every word's list
// (found by a search from its first verse), and every list element, which
// names one verse, is written by the run that holds that verse. The results
// do not depend on the number of runs.

namespace wordindex {

namespace {

using olb::FilterState;

constexpr std::uint16_t kAllParts = 7;
constexpr std::uint8_t kDropNumbers = 0;
// The entry with the highest token that 16 bits hold; the run ends there.
constexpr std::uint32_t kEntryLimit = 65536 - olb::kFirstWordToken;
// Records kept for verses entered in an open alternative, before the cache
// starts afresh.
constexpr std::size_t kOpenStateEntries = std::size_t{1} << 22;
// Progress text collected before it goes to the console.
constexpr std::size_t kProgressBatch = 1024;
// Runs of verses scanned at the same time, at most; and the pairs a chunk
// needs before more than one is worth its thread.
constexpr unsigned kMostScanParts = 8;
constexpr std::size_t kPairsPerScanPart = std::size_t{1} << 16;
// And however many a caller asks for.
constexpr unsigned kMostForcedScanParts = 64;
// The pieces each run's share of the work is cut into. The runs take them
// in turn, so that a run whose thread the system starts late (a processor
// woken from idle can take milliseconds) leaves its share to the others.
constexpr unsigned kPiecesPerPart = 8;

// The filter states compared field by field here, where the build
// compares one for every verse and every word.
inline bool SameState(const FilterState& a, const FilterState& b) {
  return a.filterMode == b.filterMode && a.filterCounter == b.filterCounter && a.filterFlags == b.filterFlags &&
         a.markerPhase == b.markerPhase;
}

// The bit of verse part p in a nibble.
std::uint8_t PartBit(unsigned part) { return static_cast<std::uint8_t>(1u << std::min(part, 3u)); }

// Reads the token bytes of verses. The chunks read nearly every verse in
// ascending order, and the verses lie one after the other in TEXT.DAT: they
// are served from one read of a window of the file that follows them, so
// that the text is read once instead of with a seek and a read for each
// verse. The bytes a verse gets are those a read of its own would deliver
// (zeros past the end of the file included). Its place comes from the
// TEXTNDX.DAT block of 32 verses, decoded whole once while the verses of
// that block are read: the same offset and length as a lookup of the verse
// alone gives.
class VerseReader {
 public:
  // The bytes of the verse; valid until the next call.
  const unsigned char* Read(std::uint16_t verse, std::size_t* length) {
    std::uint32_t offset = 0;
    std::uint16_t n = 0;
    Locate(verse, &offset, &n);
    *length = n;
    const std::uint64_t end = std::uint64_t{offset} + n;
    if (!held_ || offset < start_ || end > start_ + kWindow) {
      olb::ReadDatabaseFileAt(olb::kTextSlot, kWindow, window_.data(), offset);
      start_ = offset;
      held_ = true;
    }
    return window_.data() + (offset - start_);
  }

  // Where the verse's bytes lie in TEXT.DAT.
  void Locate(std::uint16_t verse, std::uint32_t* offset, std::uint16_t* length) {
    // The block a lookup of the verse reads, in the lookup's 16-bit
    // arithmetic.
    const std::uint16_t block = static_cast<std::uint16_t>(static_cast<std::uint16_t>(verse + 31) / 32);
    if (!blockHeld_ || block != block_) LoadBlock(verse, block);
    const unsigned place = (verse - 1u) & 31u;
    *offset = offsets_[place];
    *length = lengths_[place];
  }

 private:
  void LoadBlock(std::uint16_t verse, std::uint16_t block) {
    const std::uint16_t size = olb::currentDatabase->entrySize[olb::kTextndxSlot];
    unsigned char part[olb::kBlockBufferSize];
    olb::ReadIndexBlock(olb::kTextndxSlot, verse, part, size);
    olb::DecodeBlockItems(size, part, 255, offsets_, lengths_);
    block_ = block;
    blockHeld_ = true;
  }

  static constexpr std::size_t kWindow = std::size_t{1} << 17;
  // A verse is at most 65535 bytes: a window read at its offset holds it.
  static_assert(kWindow > 0xFFFF, "the window holds the longest verse");
  std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindow + 1, 0);
  std::uint32_t start_ = 0;
  bool held_ = false;
  std::uint32_t offsets_[32] = {};
  std::uint16_t lengths_[32] = {};
  std::uint16_t block_ = 0;
  bool blockHeld_ = false;
};

// Reads and filters one verse.
class VerseFilter {
 public:
  // Filters verse v entered with `state`; tokens() holds the token list.
  // Returns the state the verse leaves behind.
  FilterState Run(std::uint16_t verse, const FilterState& state) {
    std::size_t length = 0;
    const unsigned char* bytes = reader_.Read(verse, &length);
    if (list_.size() < length + 1) list_.resize(length + 1);
    olb::RestoreFilterState(state);
    olb::FilterTokenBytes(bytes, length, kAllParts, kDropNumbers, list_.data());
    return olb::SaveFilterState();
  }
  std::uint16_t count() const { return list_[0]; }
  const std::uint16_t* tokens() const { return list_.data() + 1; }
  // The token bytes of the verse, unfiltered; valid until the next call.
  const unsigned char* ReadBytes(std::uint16_t verse, std::size_t* length) { return reader_.Read(verse, length); }

 private:
  VerseReader reader_;
  // Room for the list of the longest verse read so far (at most a token a
  // byte).
  std::vector<std::uint16_t> list_ = std::vector<std::uint16_t>(1, 0);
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
  static constexpr std::size_t kWindow = std::size_t{1} << 17;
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

// Where the next place of a chunk word goes: its verse list is
// list[next .. end), and the parts of list element i go to maps[i].
// `expected` is list[next] when next < end, read when the place before was
// stored, so that the test of a place need not wait for the list.
struct Slot {
  std::uint32_t next;
  std::uint32_t end;
  std::uint16_t expected;
};

// One token of a verse gathered: its word (its place in the chunk, or
// `words` for a token outside it) is listed in `touched` the first time the
// verse shows it, branch-free, and takes the part's bit. StorePlaces reads
// the word's slot once the verse is scanned: asked for now, it has arrived
// by then.
inline void GatherWord(std::uint16_t token, std::uint32_t firstToken, std::uint32_t words, std::uint8_t bit,
                       std::uint32_t* touched, std::size_t& touchedCount, std::uint8_t* partsOf,
                       const Slot* slots) {
  const std::uint32_t offset = static_cast<std::uint32_t>(token) - firstToken;  // wraps below the chunk
  const std::uint32_t w = offset < words ? offset : words;
  touched[touchedCount] = w;
  touchedCount += partsOf[w] == 0;
  partsOf[w] |= bit;
  __builtin_prefetch(slots + w);
}

// Storage that is written before it is read, so never cleared (its pages
// are not touched until used): only the elements written are read.
template <typename T>
class Places {
 public:
  void Reserve(std::size_t n) {
    if (n <= size_) return;
    data_.reset(new T[n]);
    size_ = n;
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

struct Chunk {
  std::uint32_t firstEntry = 0;
  // The verse lists of the chunk's words, one after the other: word w's
  // verses are list[start[w] .. start[w + 1]), the first from list[1] on.
  // Storage for `size` elements and room to read one list more after them.
  Places<std::uint16_t> list;
  std::size_t size = 1;
  std::vector<std::uint32_t> start;
  // The parts of each list element as its verse entered with the fresh
  // state gives them, one byte each (so that runs of verses scanned at the
  // same time never write the same byte): list[i]'s in maps[i].
  Places<std::uint8_t> maps;
  // Each word's first slot: the scan of the first verse on starts there.
  std::vector<Slot> slots;
  // By verse: 1 when a list of the chunk names it, until the scan has read
  // it; verses below verseEnd only. Runs at the same time mark it and take
  // marks from it (each verse's by one run), so each is an atomic byte,
  // read and written relaxed: order comes from the runs' start and end.
  std::unique_ptr<std::atomic<std::uint8_t>[]> named{new std::atomic<std::uint8_t>[std::size_t{1} << 16]()};
  std::size_t verseEnd = 0;
  // Per word: 1 when `maps` answers for its list: the list rises strictly
  // and the text holds the word in no verse the list does not name. One
  // more than there are words (see PrepareSlots).
  std::vector<std::uint8_t> usable;
  // Whether the words' slots and maps are made already (as the lists were
  // expanded), else PrepareSlots makes them.
  bool slotsMade = false;

  void Reset(std::uint32_t entry) {
    firstEntry = entry;
    size = 1;
    start.assign(1, 1);
    usable.clear();
    verseEnd = 0;
    slotsMade = false;
  }
  // Room for the lists read one by one: they end within one list of the
  // bound, and one more is read after them; room for all at once spares the
  // copies of a growing array.
  void ReserveForBound(std::size_t pairs) {
    list.Reserve(1 + pairs + olb::kVerseListCapacity + olb::kVerseListElements);
    list.data()[0] = 0;  // kept aside when the first list is read
  }
  std::uint32_t Words() const { return static_cast<std::uint32_t>(start.size() - 1); }
  std::size_t Pairs() const { return size - 1; }
  const std::uint16_t* begin() const { return list.data() + 1; }
  const std::uint16_t* end() const { return list.data() + size; }
  // Reads the next word's verse list with `read` (a list, count first),
  // straight after the lists before: the count goes where the last verse
  // before is, which is kept aside meanwhile. Returns the count.
  template <typename Read>
  std::uint16_t ReadNext(Read read) {
    std::uint16_t* at = list.data() + size - 1;
    const std::uint16_t kept = *at;
    read(at);
    const std::uint16_t n = *at;
    *at = kept;
    return n;
  }
  // Takes the n verses just read as the next word's list.
  void Add(std::uint16_t n) {
    const std::uint16_t* verses = list.data() + size;
    bool up = true;
    std::uint16_t highest = 0;
    for (std::uint16_t k = 0; k < n; ++k) {
      const std::uint16_t verse = verses[k];
      up &= k == 0 || verse > verses[k - 1];
      highest = std::max(highest, verse);
      named[verse].store(1, std::memory_order_relaxed);
    }
    if (n != 0) verseEnd = std::max<std::size_t>(verseEnd, highest + 1u);
    size += n;
    usable.push_back(up ? 1 : 0);
    start.push_back(static_cast<std::uint32_t>(size));
  }
};

// The words of the chunk one verse holds, each listed once with its parts.
struct VerseWords {
  std::vector<std::uint32_t> words;  // chunk word numbers; Words() stands for any other token
  std::vector<std::uint8_t> parts;   // by word number, that spare one included; 0 between verses
  std::size_t count = 0;
};

// One scan of a run of verses: its own slots, the words of the verse at
// hand, and what the chunk learns from it once the scan is over.
struct Scan {
  std::vector<Slot> slots;
  VerseWords held;
  // By word: 1 when a verse holds the word that its list does not name.
  std::vector<std::uint8_t> unlisted;
  bool leavesState = false;  // a verse leaves a state other than the fresh one
  bool active = false;       // started in this chunk
  // A verse that runs past the end of TEXT.DAT, as a read of it gives it.
  std::vector<unsigned char> cutShort;
  // The TEXTNDX.DAT block of the verses at hand, decoded.
  std::uint32_t offsets[32] = {};
  std::uint16_t lengths[32] = {};
  std::uint16_t block = 0;
  bool blockHeld = false;
};

// A database file whole in memory (see Builder::HoldFile).
struct HeldFile {
  bool held = false;
  std::unique_ptr<platform::FileMapping> mapping;
  bool copiedHere = false;  // the slot's cache, loaded by this build
  int slot = 0;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;

  // The `length` bytes at `offset` as a read of them gives them: those past
  // the end of the file 0, through a copy kept in `copies`.
  const unsigned char* At(std::uint32_t offset, std::size_t length,
                          std::vector<std::vector<unsigned char>>& copies) const {
    if (std::uint64_t{offset} + length <= size) return bytes + offset;
    std::vector<unsigned char> copy(length + 1, 0);
    if (offset < size) std::copy(bytes + offset, bytes + size, copy.begin());
    copies.push_back(std::move(copy));
    return copies.back().data();
  }
};

// Where a chunk word's verse list lies in memory.
struct ListSource {
  const unsigned char* raw;
  std::uint16_t rawLength;
};

// One run of words whose lists are expanded at the same time as others'.
struct Expansion {
  std::size_t verseEnd = 0;
  // Room for any list, its first word's included: only what is written is
  // read, and pages never written are never touched.
  Places<std::uint16_t> list;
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
  bool ReadHeldChunk(std::uint32_t& entry, WordWalk& dictionary, BuildOutcome& outcome);
  void GatherLists(std::uint32_t entry, WordWalk& dictionary);
  void CountLists();
  void ExpandHeldLists(unsigned parts);
  void ExpandRun(std::uint32_t first, std::uint32_t end, Expansion& run);
  Slot FirstSlot(std::uint32_t w) const;
  unsigned PartsFor(std::size_t pairs) const;
  void FillFreshStateParts();
  void PrepareSlots();
  unsigned ScanParts();
  bool HoldFile(int slot, HeldFile& held);
  void ScanInParts(unsigned parts);
  void StartScan(Scan& scan, std::size_t firstVerse);
  template <bool kInMemory>
  void ScanVerses(Scan& scan, std::size_t first, std::size_t end);
  void FinishScan(const Scan& scan);
  const unsigned char* TextOf(std::uint16_t verse, std::size_t* length, Scan& scan) const;
  void GatherVerseWords(Scan& scan) const;
  template <bool kWide>
  FilterState ScanPlainVerse(const unsigned char* raw, std::size_t length, Scan& scan) const;
  FilterState ScanPlainVerse(const unsigned char* raw, std::size_t length, Scan& scan) const;
  FilterState ScanVerse(std::uint16_t verse, Scan& scan);
  void StorePlaces(std::uint16_t verse, Scan& scan);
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
  bool plainText_ = false;            // alternations without phases or marks (ScanPlainVerse)
  HeldFile text_;  // TEXT.DAT, for scans in parts
  HeldFile xref_;  // XREF.DAT
  HeldFile textndx_;  // TEXTNDX.DAT, for scans in parts
  unsigned textTouch_ = 0;  // what reading the text's pages in gave: kept so that the reads are made
  std::vector<ListSource> sources_;  // by chunk word: its list's bytes
  std::vector<std::uint16_t> counts_;  // ... and its count
  std::vector<std::vector<unsigned char>> cutLists_;
  std::vector<Expansion> expansions_;
  Chunk chunk_;
  std::vector<Scan> scans_ = std::vector<Scan>(1);

  VerseFilter filter_;
  OpenStateVerses openState_;
  // By verse, up to the highest verse a chunk has named.
  std::vector<FilterState> freshExit_;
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
  if (HoldFile(olb::kXrefSlot, xref_)) return ReadHeldChunk(entry, dictionary, outcome);
  chunk_.ReserveForBound(options_.chunkPairs);
  // At least one word a chunk, whatever the bound.
  while ((chunk_.Pairs() < options_.chunkPairs || chunk_.Words() == 0) && entry < end_) {
    const olb::DictionaryWord& word = dictionary.Get(entry);
    if (!platform::IsAsciiLetter(word.wordText[0])) {
      end_ = entry;
      break;
    }
    const std::uint16_t n =
        chunk_.ReadNext([&](std::uint16_t* list) { lists.Read(word.xrefLength, word.xrefOffset, list); });
    if (n == olb::kListDidNotFit) {
      outcome.status = BuildOutcome::kListTooLong;
      outcome.word = word.wordText;
      return false;
    }
    chunk_.Add(n);
    ++entry;
  }
  return true;
}

// Step 1 with XREF.DAT held in memory: the lists are counted first, and
// taken in the dictionary's order (which finds the chunk's bound and a list
// that does not fit where reading them one by one finds them), then they are
// expanded into place, in runs of words at the same time for a large
// chunk, each run marking its lists' verses and making its words' slots
// and maps as well.
bool Builder::ReadHeldChunk(std::uint32_t& entry, WordWalk& dictionary, BuildOutcome& outcome) {
  Chunk& c = chunk_;
  GatherLists(entry, dictionary);
  CountLists();
  // The chunk's words, in order, as far as the bound.
  std::size_t pairs = 0;
  std::size_t taken = 0;
  while ((pairs < options_.chunkPairs || taken == 0) && taken < sources_.size()) {
    const std::uint16_t n = counts_[taken];
    if (n == olb::kListDidNotFit) {
      outcome.status = BuildOutcome::kListTooLong;
      outcome.word = dictionary.Get(entry + static_cast<std::uint32_t>(taken)).wordText;
      return false;
    }
    pairs += n;
    c.start.push_back(static_cast<std::uint32_t>(1 + pairs));
    ++taken;
  }
  sources_.resize(taken);
  entry += static_cast<std::uint32_t>(taken);
  c.size = 1 + pairs;
  // Room for one list more than the counts add up to: an expansion stays in
  // the storage whatever it gives.
  c.list.Reserve(c.size + olb::kVerseListElements);
  c.list.data()[0] = 0;
  c.maps.Reserve(c.size);
  c.maps.data()[0] = 0;
  c.usable.assign(c.Words(), 0);
  c.slots.resize(c.Words() + 1);
  ExpandHeldLists(PartsFor(pairs));
  c.slotsMade = true;
  return true;
}

// The lists' places of the words from `entry` on, up to the end of the run
// (the first entry that does not begin with a letter ends it: end_ becomes
// that entry) or as far as the chunk's bound can reach: a list of n bytes
// holds at least (n - 1) / 2 verses.
void Builder::GatherLists(std::uint32_t entry, WordWalk& dictionary) {
  sources_.clear();
  cutLists_.clear();
  const std::size_t words = end_ - entry;
  sources_.reserve(std::min<std::size_t>(words, options_.chunkPairs + 1));
  chunk_.start.reserve(sources_.capacity() + 1);
  std::uint64_t bytes = 0;
  for (std::uint32_t at = entry; at < end_; ++at) {
    if (!sources_.empty() && bytes >= 2 * std::uint64_t{options_.chunkPairs} + sources_.size()) break;
    const olb::DictionaryWord& word = dictionary.Get(at);
    if (!platform::IsAsciiLetter(word.wordText[0])) {
      end_ = at;
      break;
    }
    sources_.push_back(ListSource{xref_.At(word.xrefOffset, word.xrefLength, cutLists_), word.xrefLength});
    bytes += word.xrefLength;
  }
}

// Each gathered list's count, as ExpandVerseList gives it; in pieces at the
// same time for many lists.
void Builder::CountLists() {
  const std::size_t lists = sources_.size();
  counts_.resize(lists);
  std::uint64_t bytes = 0;
  for (const ListSource& source : sources_) bytes += source.rawLength;
  const unsigned parts = PartsFor(static_cast<std::size_t>(bytes / 2));
  const unsigned pieces = parts == 1 ? 1 : parts * kPiecesPerPart;
  std::atomic<unsigned> nextPiece{0};
  platform::RunInParallel(parts, [&](unsigned) {
    for (unsigned piece; (piece = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      const std::size_t end = lists * (piece + 1) / pieces;
      for (std::size_t i = lists * piece / pieces; i < end; ++i)
        counts_[i] = olb::VerseListCount(sources_[i].rawLength, sources_[i].raw);
    }
  });
}

// The chunk's words cut into `parts` runs of about the same number of
// verses, their lists expanded at the same time.
void Builder::ExpandHeldLists(unsigned parts) {
  Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  const std::size_t pairs = c.Pairs();
  const unsigned pieces = parts == 1 ? 1 : parts * kPiecesPerPart;
  std::vector<std::uint32_t> bounds(pieces + 1, words);
  bounds[0] = 0;
  std::uint32_t w = 0;
  for (unsigned k = 1; k < pieces; ++k) {
    while (w < words && c.start[w] - 1u < pairs * k / pieces) ++w;
    bounds[k] = w;
  }
  if (expansions_.size() < parts) expansions_.resize(parts);
  std::atomic<unsigned> nextPiece{0};
  platform::RunInParallel(parts, [&](unsigned k) {
    Expansion& run = expansions_[k];
    run.verseEnd = 0;
    for (unsigned piece; (piece = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieces;)
      ExpandRun(bounds[piece], bounds[piece + 1], run);
  });
  for (unsigned k = 0; k < parts; ++k) c.verseEnd = std::max(c.verseEnd, expansions_[k].verseEnd);
}

// Words first .. end - 1: each list expanded straight into its place (the
// count, which goes before the verses, where the verse before is, kept
// aside; up to the piece's first verse through a list of its own, as the
// element before may be another run's), checked for rising, its verses
// marked, its map cleared and its first slot made.
void Builder::ExpandRun(std::uint32_t first, std::uint32_t end, Expansion& run) {
  Chunk& c = chunk_;
  std::uint16_t* list = c.list.data();
  std::uint16_t highest = 0;
  bool any = false;
  for (std::uint32_t w = first; w < end; ++w) {
    const ListSource& source = sources_[w];
    std::uint16_t* verses = list + c.start[w];
    const std::uint32_t n = c.start[w + 1] - c.start[w];
    if (n != 0) {
      // The element before the list is this piece's only once a list of
      // the piece lies before it: until then, another run's.
      if (c.start[w] == c.start[first]) {
        run.list.Reserve(olb::kVerseListElements);
        olb::ExpandVerseList(run.list.data(), source.rawLength, source.raw);
        std::copy(run.list.data() + 1, run.list.data() + 1 + n, verses);
      } else {
        const std::uint16_t kept = verses[-1];
        olb::ExpandVerseList(verses - 1, source.rawLength, source.raw);
        verses[-1] = kept;
      }
    }
    bool up = true;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint16_t verse = verses[k];
      up &= k == 0 || verse > verses[k - 1];
      highest = std::max(highest, verse);
      c.named[verse].store(1, std::memory_order_relaxed);
    }
    any |= n != 0;
    c.usable[w] = up ? 1 : 0;
    std::fill(c.maps.data() + c.start[w], c.maps.data() + c.start[w + 1], std::uint8_t{0});
    c.slots[w] = FirstSlot(w);
  }
  if (any) run.verseEnd = std::max<std::size_t>(run.verseEnd, highest + 1u);
}

// Word w's slot for a scan from the first verse on.
Slot Builder::FirstSlot(std::uint32_t w) const {
  const Chunk& c = chunk_;
  const std::uint32_t end = c.usable[w] ? c.start[w + 1] : c.start[w];
  const std::uint16_t expected = end > c.start[w] ? c.list.data()[c.start[w]] : 0;
  return Slot{c.start[w], end, expected};
}

// Step 2 of the chunk: every verse the chunk names, filtered once from the
// fresh state; each word's places go into its map.
void Builder::FillFreshStateParts() {
  anyVerseLeavesState_ = false;
  PrepareSlots();
  if (freshExit_.size() < chunk_.verseEnd) freshExit_.resize(chunk_.verseEnd);
  const unsigned parts = ScanParts();
  if (parts > 1) {
    ScanInParts(parts);
    return;
  }
  Scan& scan = scans_[0];
  StartScan(scan, 0);
  ScanVerses<false>(scan, 0, chunk_.verseEnd);
  FinishScan(scan);
}

// One more slot than there are words: tokens that are not words of the
// chunk all go to that one, whose list is empty, so the scan of a verse
// needs no branch for them. A word whose list does not rise gets an empty
// list too: whatever the text holds, its map is made pair by pair.
void Builder::PrepareSlots() {
  Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  if (!c.slotsMade) {
    c.maps.Reserve(c.size);
    std::fill(c.maps.data(), c.maps.data() + c.size, std::uint8_t{0});
    c.slots.resize(words + 1);
    for (std::uint32_t w = 0; w < words; ++w) c.slots[w] = FirstSlot(w);
  }
  c.slots[words] = Slot{0, 0, 0};
  c.usable.push_back(0);
}

// How many runs a chunk of `pairs` (word, verse) pairs is worked in at the
// same time: one for a small chunk, else as many as there are processors,
// up to a bound; or what the caller asked for.
unsigned Builder::PartsFor(std::size_t pairs) const {
  if (options_.scanParts != 0) return std::min(options_.scanParts, kMostForcedScanParts);
  if (pairs < 2 * kPairsPerScanPart) return 1;
  const unsigned parts = std::min(platform::UsableProcessors(), kMostScanParts);
  return static_cast<unsigned>(std::min<std::size_t>(parts, pairs / kPairsPerScanPart));
}

// How many runs the chunk's verses are scanned in: one unless the text is
// plain and held in memory.
unsigned Builder::ScanParts() {
  if (!plainText_) return 1;
  const unsigned parts = PartsFor(chunk_.Pairs());
  if (parts <= 1 || !HoldFile(olb::kTextSlot, text_) || !HoldFile(olb::kTextndxSlot, textndx_)) return 1;
  return parts;
}

// A database file whole in memory, so that runs at the same time need not
// share its handle: mapped where the system can, else a copy that reads as
// the file does.
bool Builder::HoldFile(int slot, HeldFile& held) {
  if (held.held) return true;
  platform::File& file = db_.fileHandle[slot];
  std::uint64_t size = 0;
  if (db_.cacheState[slot] != 1 && file.Size(size) && size > 0) {
    const std::string cut = "tallygen: cannot read " + file.Path() + ": the file was cut short while it was read";
    if (file.MapReadOnly(size, cut, held.mapping)) {
      const std::string_view bytes = held.mapping->Bytes();
      held.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
      held.size = bytes.size();
      held.held = true;
      return true;
    }
  }
  const bool before = db_.cacheState[slot] == 1;
  if (olb::LoadWholeFileCache(slot) != 1) return false;
  held.copiedHere = !before;
  held.slot = slot;
  held.bytes = db_.cacheData[slot].data();
  held.size = db_.cacheData[slot].size();
  held.held = true;
  return true;
}

// The named verses cut into pieces of about as many verses each, scanned
// by `parts` runs at the same time, each finding its verses' places in
// TEXT.DAT itself.
void Builder::ScanInParts(unsigned parts) {
  const std::atomic<std::uint8_t>* named = chunk_.named.get();
  const std::size_t verses = chunk_.verseEnd;
  std::size_t total = 0;
  for (std::size_t v = 0; v < verses; ++v) total += named[v].load(std::memory_order_relaxed);
  const unsigned pieces = parts * kPiecesPerPart;
  std::vector<std::size_t> bounds(pieces + 1, verses);
  bounds[0] = 0;
  std::size_t seen = 0;
  unsigned next = 1;
  for (std::size_t v = 0; v < verses && next < pieces; ++v) {
    if (!named[v].load(std::memory_order_relaxed)) continue;
    while (next < pieces && seen >= total * next / pieces) bounds[next++] = v;
    ++seen;
  }
  // The memory the scans use is taken here, before they start (taken while
  // other threads run, it makes them wait on each other in the system), and
  // the text's pages are read in.
  if (scans_.size() < parts) scans_.resize(parts);
  const std::size_t words = chunk_.Words() + 1;
  for (unsigned k = 0; k < parts; ++k) {
    Scan& scan = scans_[k];
    scan.slots.reserve(words);
    scan.held.parts.reserve(words);
    scan.unlisted.reserve(words);
  }
  unsigned touched = 0;
  for (std::size_t at = 0; at < text_.size; at += 4096) touched += text_.bytes[at];
  textTouch_ = touched;
  // A run takes its pieces in ascending order, so its slots stay where
  // they can be used from the next piece's first verse on.
  std::atomic<unsigned> nextPiece{0};
  platform::RunInParallel(parts, [&](unsigned k) {
    Scan& scan = scans_[k];
    scan.active = false;
    for (unsigned piece; (piece = nextPiece.fetch_add(1, std::memory_order_relaxed)) < pieces;) {
      if (!scan.active) StartScan(scan, bounds[piece]);
      ScanVerses<true>(scan, bounds[piece], bounds[piece + 1]);
    }
  });
  for (unsigned k = 0; k < parts; ++k) {
    if (scans_[k].active) FinishScan(scans_[k]);
  }
}

// A scan from verse `firstVerse` on. After the first run each word's next
// place is found when the word is first met (StorePlaces searches its list
// from a slot that expects a verse before the run): where a scan of every
// verse before would have left it, as a usable list rises strictly.
void Builder::StartScan(Scan& scan, std::size_t firstVerse) {
  const Chunk& c = chunk_;
  const std::uint32_t words = c.Words();
  scan.slots.assign(c.slots.begin(), c.slots.end());
  if (firstVerse > 0) {
    const std::uint16_t before = static_cast<std::uint16_t>(firstVerse - 1);
    for (Slot& slot : scan.slots) slot.expected = before;
  }
  scan.held.parts.assign(words + 1, 0);
  scan.unlisted.assign(words + 1, 0);
  scan.leavesState = false;
  scan.active = true;
  scan.blockHeld = false;
}

// The named verses from `first` to `end` - 1, in ascending order.
template <bool kInMemory>
void Builder::ScanVerses(Scan& scan, std::size_t first, std::size_t end) {
  std::atomic<std::uint8_t>* named = chunk_.named.get();
  for (std::size_t v = first; v < end; ++v) {
    if (!named[v].load(std::memory_order_relaxed)) continue;
    named[v].store(0, std::memory_order_relaxed);
    const std::uint16_t verse = static_cast<std::uint16_t>(v);
    FilterState exit;
    if (kInMemory) {
      std::size_t length = 0;
      const unsigned char* raw = TextOf(verse, &length, scan);
      exit = ScanPlainVerse(raw, length, scan);
    } else {
      exit = ScanVerse(verse, scan);
    }
    freshExit_[v] = exit;
    scan.leavesState |= !SameState(exit, fresh_);
    StorePlaces(verse, scan);
  }
}

// What the chunk learns from a scan that is over.
void Builder::FinishScan(const Scan& scan) {
  anyVerseLeavesState_ |= scan.leavesState;
  const std::uint32_t words = chunk_.Words();
  for (std::uint32_t w = 0; w < words; ++w) {
    if (scan.unlisted[w]) chunk_.usable[w] = 0;
  }
}

// The bytes of a verse from the copy of TEXT.DAT, those past the file's end
// read as 0 (as a read of the verse gives them).
const unsigned char* Builder::TextOf(std::uint16_t verse, std::size_t* length, Scan& scan) const {
  // The block a lookup of the verse reads, in the lookup's 16-bit
  // arithmetic, as the entry size's bytes at its place (0 past the end).
  const std::uint16_t block = static_cast<std::uint16_t>(static_cast<std::uint16_t>(verse + 31) / 32);
  if (!scan.blockHeld || block != scan.block) {
    const std::uint16_t size = db_.entrySize[olb::kTextndxSlot];
    unsigned char part[olb::kBlockBufferSize] = {};
    const std::uint64_t at = std::uint64_t{block} * size;
    if (at < textndx_.size) {
      std::memcpy(part, textndx_.bytes + at, std::min<std::uint64_t>(size, textndx_.size - at));
    }
    olb::DecodeBlockItems(size, part, 255, scan.offsets, scan.lengths);
    scan.block = block;
    scan.blockHeld = true;
  }
  const unsigned place = (verse - 1u) & 31u;
  const std::uint32_t offset = scan.offsets[place];
  const std::size_t n = scan.lengths[place];
  *length = n;
  if (std::uint64_t{offset} + n <= text_.size) return text_.bytes + offset;
  scan.cutShort.assign(n + 1, 0);
  if (offset < text_.size) std::copy(text_.bytes + offset, text_.bytes + text_.size, scan.cutShort.begin());
  return scan.cutShort.data();
}

// The chunk's words in the verse just filtered, with the parts they stand in.
void Builder::GatherVerseWords(Scan& scan) const {
  VerseWords& held = scan.held;
  const std::uint32_t words = chunk_.Words();
  const std::uint32_t firstToken = chunk_.firstEntry + olb::kFirstWordToken;
  const std::uint8_t separator = db_.partSeparator;
  const std::uint16_t* tokens = filter_.tokens();
  const std::uint16_t count = filter_.count();
  if (held.words.size() < count + 1u) held.words.resize(count + 1u);
  std::uint32_t* touched = held.words.data();
  std::uint8_t* partsOf = held.parts.data();
  const Slot* slots = scan.slots.data();
  std::size_t touchedCount = 0;
  unsigned part = 0;
  std::uint8_t bit = PartBit(0);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t token = tokens[i];
    if (token == separator) {
      bit = PartBit(++part);
      continue;
    }
    GatherWord(token, firstToken, words, bit, touched, touchedCount, partsOf, slots);
  }
  held.count = touchedCount;
}

// Filters verse v entered with the fresh state and gathers the chunk's
// words in it; returns the state the verse leaves behind.
FilterState Builder::ScanVerse(std::uint16_t verse, Scan& scan) {
  if (plainText_) {
    std::size_t length = 0;
    const unsigned char* raw = filter_.ReadBytes(verse, &length);
    return ScanPlainVerse(raw, length, scan);
  }
  const FilterState exit = filter_.Run(verse, fresh_);
  GatherVerseWords(scan);
  return exit;
}

FilterState Builder::ScanPlainVerse(const unsigned char* raw, std::size_t length, Scan& scan) const {
  return db_.wideTokens() ? ScanPlainVerse<true>(raw, length, scan) : ScanPlainVerse<false>(raw, length, scan);
}

// The filter and GatherVerseWords in one pass over the verse's bytes, for
// a text whose alternations are plain (no phases, no marked alternations):
// the rules FilterTokenBytes follows there with every part kept and number
// tokens dropped, each kept token gathered as it is met instead of listed
// first. Keeping every part, the filter never takes back a token it kept,
// and the last separator it drops ends a part with nothing after it.
template <bool kWide>
FilterState Builder::ScanPlainVerse(const unsigned char* raw, std::size_t length, Scan& scan) const {
  VerseWords& held = scan.held;
  // A stray last byte of an odd-length wide stream is no token.
  const std::size_t end = kWide ? length & ~static_cast<std::size_t>(1) : length;
  if (held.words.size() < end + 1) held.words.resize(end + 1);
  const std::uint32_t words = chunk_.Words();
  const std::uint32_t firstToken = chunk_.firstEntry + olb::kFirstWordToken;
  const std::uint16_t separator = db_.partSeparator;
  const std::uint16_t firstNumber = db_.firstNumberToken();
  const std::uint8_t kept = (fresh_.filterMode & 1) ? 2 : 1;
  const bool skipsFirstAlternative = db_.firstPrintedToken() == 3;
  std::uint32_t* touched = held.words.data();
  std::uint8_t* partsOf = held.parts.data();
  std::size_t touchedCount = 0;
  unsigned part = 0;
  std::uint8_t bit = PartBit(0);
  std::uint8_t counter = fresh_.filterCounter;
  const Slot* slots = scan.slots.data();
  auto take = [&](std::uint16_t token) {
    if (token >= firstNumber) return;
    // Alternation tokens and separators are rare, and so is a verse in an
    // alternative; the other control tokens (capitals) are common and
    // gathered like words, under the one branch of the common case.
    if ((counter != 0) | (token == olb::kAlternationToken) | (token == separator)) {
      if (token == olb::kAlternationToken) {
        if (skipsFirstAlternative && counter == 0) counter = 1;
        if (++counter > 2) counter = 0;
        return;
      }
      if (counter != 0 && counter != kept) return;
      if (token == separator) {
        bit = PartBit(++part);
        return;
      }
    }
    GatherWord(token, firstToken, words, bit, touched, touchedCount, partsOf, slots);
  };
  std::size_t i = 0;
  if (!kWide) {
    // While a token's second byte is inside the stream whatever its first,
    // the read needs no test of the end; the last byte is read as
    // NextToken reads it.
    while (i + 1 < end) {
      const unsigned b0 = raw[i];
      const unsigned two = b0 >> 7;
      const unsigned b1 = raw[i + 1];
      i += 1 + two;
      take(static_cast<std::uint16_t>((b0 & 0x7Fu) + ((b1 << 7) & (0u - two))));
    }
  }
  while (i < end) take(olb::NextToken(raw, end, &i, kWide));
  held.count = touchedCount;
  FilterState exit = fresh_;
  exit.filterCounter = counter;
  return exit;
}

// Each word's parts in the verse go straight into its element of the maps:
// the list element the verse must be is the word's next one, as the verses
// come in ascending order and a usable list rises strictly. List elements
// passed over are verses whose text does not hold the word (parts 0); a
// verse the list does not name makes the word's map be made pair by pair.
// Leaves held.parts all 0 again.
void Builder::StorePlaces(std::uint16_t verse, Scan& scan) {
  Chunk& c = chunk_;
  Slot* slots = scan.slots.data();
  const std::uint16_t* list = c.list.data();
  std::uint8_t* maps = c.maps.data();
  const std::uint32_t* touched = scan.held.words.data();
  std::uint8_t* partsOf = scan.held.parts.data();
  for (std::size_t i = 0; i < scan.held.count; ++i) {
    const std::uint32_t w = touched[i];
    Slot& slot = slots[w];
    std::uint32_t at = slot.next;
    if (at >= slot.end || slot.expected != verse) {
      // Not the list's next verse: past verses the text does not hold the
      // word in, or not in the list at all.
      if (at < slot.end && list[at] < verse) {
        at = static_cast<std::uint32_t>(std::lower_bound(list + at, list + slot.end, verse) - list);
      }
      if (at >= slot.end || list[at] != verse) {
        scan.unlisted[w] = 1;
        slot.next = at;
        partsOf[w] = 0;
        continue;
      }
    }
    maps[at] = partsOf[w];
    ++at;
    slot.next = at;
    // The last place of a list reads its own verse again: nothing past it.
    slot.expected = list[at < slot.end ? at : at - 1];
    partsOf[w] = 0;
  }
}

// Step 3 of the chunk: the pairs in the build's order, and the files.
bool Builder::WriteMaps() {
  for (std::uint32_t w = 0; w < chunk_.Words(); ++w) {
    wds_.AppendU32(static_cast<std::uint32_t>(xrf_.Appended()));
    ProgressNumber(chunk_.firstEntry + w);
    FillMap(w);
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
  const std::uint8_t* fresh = c.maps.data() + first;
  const std::uint32_t bytes = (n + 1) / 2;
  if (c.usable[w] && !anyVerseLeavesState_ && SameState(state_, fresh_)) {
    // No verse of the chunk changes the state: the whole list is read with
    // the fresh state, whose parts the maps already hold.
    if (map_.size() < bytes) map_.resize(bytes);
    std::uint8_t* out = map_.data();
    for (std::uint32_t j = 0; j < n / 2; ++j) out[j] = static_cast<std::uint8_t>(fresh[2 * j] | fresh[2 * j + 1] << 4);
    if (n & 1) out[n / 2] = fresh[n - 1];
    if (bytes != 0) xrf_.Append(out, bytes);
    return;
  }
  map_.assign(bytes, 0);
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint16_t verse = verses[k];
    std::uint8_t parts = 0;
    if (SameState(state_, fresh_) && c.usable[w]) {
      parts = fresh[k];
      state_ = freshExit_[verse];
    } else {
      const VerseRecord& record = openState_.Get(verse, state_, filter_, db_.partSeparator);
      parts = PartsOf(record, token);
      state_ = record.exit;
    }
    map_[k / 2] = static_cast<std::uint8_t>(map_[k / 2] | (parts << (4 * (k & 1))));
  }
  if (bytes != 0) xrf_.Append(map_.data(), bytes);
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
  plainText_ = db_.textKind() != olb::kPhasedText && db_.textKind() != olb::kMarkedAlternationsText;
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
  for (const HeldFile* held : {&text_, &xref_, &textndx_}) {
    if (held->copiedHere) olb::ReleaseFileCache(held->slot);
  }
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

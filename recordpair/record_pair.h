// The record-file pair: the format shared by the converter and the compactor.
//
// A pair is a data file of records and an index file of 32-bit offsets, both
// little-endian, neither with a header.
//
//   index: entry e at byte 4 * e; 0xFFFFFFFF means no record, anything else is
//          the data-file offset of a record header. Entry N + 1 is the
//          modification marker: all ones in a pair as written by the converter
//          or left by the compactor, anything else once the viewer program has
//          changed the pair.
//   data:  records one after another from offset 0:
//            key    16 bits, signed (0xFFFF marks a dead record)
//            length 16 bits, unsigned: text bytes that follow, NUL included
//            text   length bytes, lines separated by CR, ended by NUL
#pragma once

#include <cstdint>

namespace recordpair {

constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;
constexpr std::uint16_t kDeadKey = 0xFFFF;
constexpr int kHeaderSize = 4;       // key and length
constexpr int kEntrySize = 4;        // one index entry
constexpr int kEntriesPerBlock = 8;  // the index is written in 32-byte blocks
constexpr int kBlockSize = kEntrySize * kEntriesPerBlock;
constexpr int kMaxRecordText = 30000;  // longest text the converter writes, NUL included

enum class RecordClass { VerseKeyed, Lexicon, Topics };

// N, the number of index records of a class.
constexpr int kVerseKeyedRecords = 31102;
constexpr int kLexiconRecords = 14752;
constexpr int kTopicsRecords = 32767;

constexpr int RecordCount(RecordClass c) {
  return c == RecordClass::VerseKeyed ? kVerseKeyedRecords
         : c == RecordClass::Lexicon  ? kLexiconRecords
                                      : kTopicsRecords;
}

// Blocks the converter writes: B = (N + 1) div 8 + 1.
constexpr int ConverterBlocks(int n) { return (n + 1) / kEntriesPerBlock + 1; }

// The entry of the modification marker: N + 1.
constexpr int MarkerEntry(int n) { return n + 1; }

}  // namespace recordpair

namespace recordpair {

// How a class's keys map to index entries: the entry of key k is k + shift.
// Verse-keyed pairs use 0 and lexicons -1; topics use 0 as the converter
// writes them and -1 as the compactor rebuilds them.
constexpr int kKeyIsEntry = 0;
constexpr int kKeyMinusOne = -1;

// The keys a class gives its records.
constexpr int FirstKey(RecordClass c) { return c == RecordClass::Lexicon ? 1 : 0; }
constexpr int LastKey(RecordClass c) {
  return c == RecordClass::VerseKeyed ? kVerseKeyedRecords - 1 : RecordCount(c);
}

// The lexicon's Hebrew records take keys 1 to 8853, the Greek ones 8853 + n.
constexpr int kGreekKeyBase = 8853;

// A pair known by its file names: the converter's output pairs and the
// compactor's list. modconvType is the converter's file type (1 to 9) that
// writes the pair, 0 for pairs the converter does not write.
struct PairName {
  const char* stem;           // "COMMENT"
  const char* dataExtension;  // ".VKC" or ".DAT"
  RecordClass recordClass;
  int modconvType;
};

constexpr PairName kPairNames[] = {
    {"LEX", ".DAT", RecordClass::Lexicon, 1},       {"LEX2", ".DAT", RecordClass::Lexicon, 2},
    {"TSK", ".DAT", RecordClass::VerseKeyed, 3},    {"COMMENT", ".VKC", RecordClass::VerseKeyed, 4},
    {"PNT", ".DAT", RecordClass::VerseKeyed, 5},    {"TOPICS", ".DAT", RecordClass::Topics, 6},
    {"TOPICS2", ".DAT", RecordClass::Topics, 7},    {"MARGINOT", ".DAT", RecordClass::VerseKeyed, 8},
    {"RWP", ".DAT", RecordClass::VerseKeyed, 9},    {"COMMENTW", ".VKC", RecordClass::VerseKeyed, 0},
    {"UXREF", ".DAT", RecordClass::VerseKeyed, 0},
};

constexpr const char kIndexExtension[] = ".NDX";

}  // namespace recordpair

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

// Record-file pairs for tests, encoded byte by byte here: as the converter
// writes them, and as the viewer program leaves them after editing (dead
// records, re-written records appended at the end, duplicate live keys, a set
// modification marker).
//
//   index: 32-bit little-endian entries, 0xFFFFFFFF = no record; entry N + 1
//          is the modification marker.
//   data:  records back to back: key (16 bits, 0xFFFF = dead), length
//          (16 bits, the NUL counted), text, NUL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordpair/record_pair.h"

namespace testsupport {

using PairKind = recordpair::RecordClass;

// The numbers of a record class.
struct PairShape {
  int records;          // N: 31102, 14752 or 32767
  int converterBlocks;  // 32-byte blocks of a new index: (N + 1) / 8 + 1
  int markerEntry;      // N + 1
  int converterShift;   // a converter puts key k in entry k + shift
};
PairShape ShapeOf(PairKind kind);

struct PairFiles {
  std::string index;
  std::string data;
};

struct TextRecord {
  int key;
  std::string text;  // without its NUL
};

// One record: key, length = text size + 1, text, NUL.
std::string EncodeRecord(std::uint16_t key, const std::string& text);
// A record with whatever header and bytes a test needs (for damaged files).
std::string EncodeRawRecord(std::uint16_t key, std::uint16_t length, const std::string& bytes);

std::uint32_t EntryAt(const std::string& index, long entry);  // 0 when outside
void SetEntry(std::string& index, long entry, std::uint32_t value);

// A pair as the converter writes it: a full all-ones index, the records
// appended in order, each referenced by its entry; the first definition of an
// entry wins and later ones are not written.
PairFiles ConvertedPair(PairKind kind, const std::vector<TextRecord>& records);

// Edits as the viewer program makes them; each one sets the marker.
class PairEditor {
 public:
  PairEditor(PairKind kind, PairFiles files);

  // The record the key's entry refers to is marked dead; the new text is
  // appended as a live record and the entry points at it.
  void Rewrite(int key, const std::string& text);
  // The record is marked dead and the entry set to all ones.
  void Delete(int key);
  // A second live record with this key, appended without retiring the first;
  // the entry points at the new one.
  void AppendDuplicate(int key, const std::string& text);
  // Bytes appended to the data file as they are.
  void AppendRaw(const std::string& bytes);
  void SetMarker(std::uint32_t value);

  const PairFiles& Files() const { return files_; }

 private:
  long EntryOf(int key) const { return key + shape_.converterShift; }
  void KillRecordAt(std::uint32_t offset);
  std::uint32_t Append(const std::string& record);

  PairShape shape_;
  PairFiles files_;
};

// Writes the two files into `dir`.
void WritePairFiles(const std::string& dir, const std::string& indexName, const std::string& dataName,
                    const PairFiles& files);

}  // namespace testsupport

namespace testsupport {

// The verses of a file of lines "book<TAB>chapter<TAB>verse<TAB>text", in
// file order, as verse-keyed records with keys 0, 1, 2, ...; empty when the
// file cannot be read.
std::vector<TextRecord> ReadVerseFile(const std::string& path);

// Edits the pair as long use of the viewer program would: `rounds` passes in
// which a fixed pseudo-random choice of the records is re-written (a note
// line added), deleted or given a second live copy. The same seed gives the
// same pair.
PairFiles HeavilyEdited(PairKind kind, const PairFiles& pair, const std::vector<TextRecord>& records, int rounds,
                        unsigned seed);

}  // namespace testsupport

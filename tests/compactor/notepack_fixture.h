// Shared helpers of the compactor tests: sample pairs, reading a pair back,
// running the program.
#pragma once

#include <deque>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/compactor/compaction_model.h"
#include "tests/support/compare.h"
#include "tests/support/pair_writer.h"
#include "tests/support/run_program.h"

namespace compactortest {

using testsupport::SameBytes;

// A small pair of the class as the viewer leaves it: dead records, records
// re-written at the end, a deleted record, a duplicate live key, the marker
// set.
PairFiles EditedSample(PairKind kind);

// A verse-keyed pair of `verses` records of about 200 bytes, edited over
// `rounds` passes (HeavilyEdited): many dead records, large files.
PairFiles LargeVersePair(int verses, int rounds, unsigned seed = 1);

// The files of a listed pair (index, data) in `dir`; "" for a missing file.
PairFiles ReadPair(const std::string& dir, int listed);
void WriteListedPair(const std::string& dir, int listed, const PairFiles& files);

// Runs build/bin/notepack in `dir` with `keys` on standard input.
testsupport::ProgramResult RunNotepackIn(const std::string& dir, const std::string& keys = "\n");

// Runs the compactor in-process on `dir` with a fake console.
struct InProcessRun {
  int status = -1;
  std::string output;  // banner removed
  int keysRead = 0;
};
InProcessRun RunInProcess(const std::string& dir, std::deque<int> keys = {13, 13});

// The pair lines of a run: `lines` for the listed pairs it names, "<data> was
// not found." for the others.
std::string PairLines(const std::map<int, std::string>& lines);

// True when a temporary file of the compactor is left in `dir`.
bool HasTemporaryFiles(const std::string& dir);

}  // namespace compactortest

// Helpers for the library's tests: a database written by the writer into a
// scratch directory, opened and selected as database 0.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "olbroutines/database.h"
#include "tests/support/temp_dir.h"
#include "tools/olbmake/database_writer.h"

namespace olbtest {

// Writes the database into dir (a fresh state of the library first) and
// opens it as database 0 with its files open. Fails the test on error.
inline ::testing::AssertionResult OpenWritten(const std::string& dir, const dbwriter::DatabaseSpec& spec,
                                              const dbwriter::Layout& layout, dbwriter::WrittenDatabase* written) {
  olb::ResetDatabases();
  std::string error;
  if (!dbwriter::WriteDatabase(dir, spec, layout, written, &error))
    return ::testing::AssertionFailure() << "writer: " << error;
  if (olb::OpenDatabase(dir) != 1) return ::testing::AssertionFailure() << "OpenDatabase refused " << dir;
  olb::SelectDatabase(0, 1);
  if (!olb::currentDatabase->filesOpen) return ::testing::AssertionFailure() << "files not open";
  return ::testing::AssertionSuccess();
}

// A spec from lines of verse text (see dbwriter::ParseVerseText).
inline dbwriter::DatabaseSpec SpecFromText(const std::vector<std::string>& lines) {
  dbwriter::DatabaseSpec spec;
  for (const std::string& line : lines) {
    dbwriter::Verse verse;
    EXPECT_TRUE(dbwriter::ParseVerseText(line, spec, &verse)) << line;
    spec.verses.push_back(verse);
  }
  return spec;
}

// The tokens of a verse without alternations that a filter keeps: the
// selected parts (parts from 3 on follow part 2), numbers only with
// keepNumbers 1, no trailing separator.
inline std::vector<std::uint16_t> ExpectedKept(const std::vector<std::uint16_t>& tokens, unsigned partFlags,
                                               unsigned keepNumbers, std::uint16_t firstNumber) {
  std::vector<std::uint16_t> kept;
  std::vector<std::uint16_t> part;
  unsigned index = 0;
  auto close = [&](bool withSeparator) {
    unsigned bit = index < 2 ? index : 2;
    if ((partFlags >> bit) & 1u) {
      kept.insert(kept.end(), part.begin(), part.end());
      if (withSeparator) kept.push_back(3);
    }
    part.clear();
    ++index;
  };
  for (std::uint16_t t : tokens) {
    if (t >= firstNumber && keepNumbers != 1) continue;
    if (t == 3) {
      close(true);
    } else {
      part.push_back(t);
    }
  }
  close(false);
  if (!kept.empty() && kept.back() == 3) kept.pop_back();
  return kept;
}

}  // namespace olbtest

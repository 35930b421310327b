// The reference forms of the word search and the verse-text pieces: each
// operation done step by step in the plainest way, with no reuse between
// calls (the word map opens, reads and closes SCHOLAR.WDS and SCHOLAR.XRF
// for every word; the search renders every word token and maps each match
// on its own). The shipped operations must give the same results; tests
// and the search benchmark compare them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "olbroutines/search.h"

namespace literal {

// As olb::WordVerseMap.
void WordVerseMap(std::uint16_t token, olb::VerseBitmap& bitmap, std::uint16_t part);

// As olb::SearchWords: every word token examined, each match mapped through
// literal::WordVerseMap into `work` and ORed into `result`.
void SearchWords(const std::string& pattern, std::uint16_t matchType, olb::VerseBitmap& result,
                 olb::VerseBitmap& work, std::uint16_t part);

// As olb::AlphabeticWordRange.
void AlphabeticWordRange(std::uint16_t& first, std::uint16_t& last, std::uint16_t& tokenOffset);

// As olb::NextTextPiece and olb::JoinVerseText.
std::string NextTextPiece(std::uint16_t& position, const std::vector<std::uint16_t>& list);
void JoinVerseText(const std::vector<std::uint16_t>& list, std::string& text);

}  // namespace literal

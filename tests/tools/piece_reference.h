// A reference renderer of verse text from a filtered token list, written
// from the piece rules alone (it shares no code with the library):
//   - a control token (below the first printed token) before a word: 1 makes
//     the word's first letter a capital, 2 all its letters (1 wins); after a
//     word it starts the next piece;
//   - an attachment (a text that begins with a blank) appends its text from
//     the third character on; code (the second character) blank: the piece
//     ends after it; "+": another word may follow in the piece; "-": the
//     piece ends before it when a word is in it;
//   - a word: one per piece; "#word" is shown in capitals without the "#";
//   - the separator token at the start of a piece is the piece "\r\n", and
//     ends the piece it meets otherwise.
// The verse is every piece behind one blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct TextToken {
  std::uint16_t token = 0;
  std::string text;  // the token's text, as TokenToText gives it
};

// The pieces of the tokens, in order.
std::vector<std::string> ReferencePieces(const std::vector<TextToken>& tokens, std::uint16_t firstPrintedToken,
                                         std::uint16_t separator = 3);

// Every piece behind one blank.
std::string ReferenceVerseText(const std::vector<TextToken>& tokens, std::uint16_t firstPrintedToken,
                               std::uint16_t separator = 3);

// The tokens of verse `verse` of the current database (part flags 7, number
// tokens kept) with the library's TokenToText texts.
std::vector<TextToken> CurrentVerseTokens(std::uint16_t verse);

// The verse text of the current database's verse by the reference rules.
std::string CurrentVerseText(std::uint16_t verse);

// A line of text with every run of blanks as one blank.
std::string SingleBlanks(const std::string& line);

}  // namespace testsupport

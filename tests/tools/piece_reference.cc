/*
 * Renders a verse by a second route, so that tests can compare it with the library's text.
 * CurrentVerseTokens reads a verse and gets each token's text from the library. ReferencePieces
 * walks the tokens once, gathering a PieceState until a rule closes it, and ReferenceVerseText
 * joins the pieces. CurrentVerseText chains these steps on olb::currentDatabase, so a database
 * must be selected first.
 */
#include "tests/tools/piece_reference.h"

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"

namespace testsupport {

namespace {

bool Small(char c) { return c >= 'a' && c <= 'z'; }

struct PieceState {
  std::string text;
  bool capitalFirst = false;
  bool allCapitals = false;
  bool wordSeen = false;
  bool any = false;  // something (even a control token) belongs to the piece
};

// The capital flags serve one word and are cleared here, while wordSeen makes a following word
// open a new piece.
void AppendWord(std::string w, PieceState& piece) {
  if (piece.capitalFirst) {
    if (!w.empty() && Small(w[0])) w[0] = static_cast<char>(w[0] - 32);
  } else if (piece.allCapitals) {
    for (char& c : w)
      if (Small(c)) c = static_cast<char>(c - 32);
  }
  // "#lord" becomes "LORD"; a lone "#" stays as it is.
  if (w.size() > 1 && w[0] == '#') {
    w.erase(0, 1);
    for (char& c : w)
      if (Small(c)) c = static_cast<char>(c - 32);
  }
  piece.text += w;
  piece.capitalFirst = piece.allCapitals = false;
  piece.wordSeen = true;
}

}  // namespace

std::vector<std::string> ReferencePieces(const std::vector<TextToken>& tokens, std::uint16_t firstPrintedToken,
                                         std::uint16_t separator) {
  std::vector<std::string> pieces;
  PieceState piece;
  // any decides, not the text, so a piece of control tokens alone is kept as an empty one.
  auto finish = [&]() {
    if (piece.any) pieces.push_back(piece.text);
    piece = PieceState();
  };
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const TextToken& t = tokens[k];
    // Tested before the control tokens, as the separator may itself lie below firstPrintedToken.
    if (t.token == separator) {
      finish();
      pieces.push_back("\r\n");
      continue;
    }
    const std::string& w = t.text;
    if (t.token < firstPrintedToken) {
      if (piece.wordSeen) finish();
      piece.any = true;
      if (t.token == 1) piece.capitalFirst = true;
      if (t.token == 2) piece.allCapitals = true;
    } else if (!w.empty() && w[0] == ' ') {
      char code = w.size() > 1 ? w[1] : '\0';
      if (piece.wordSeen && code == '-') finish();
      piece.any = true;
      if (w.size() > 2) piece.text += w.substr(2);
      if (code == ' ') {
        finish();
      } else if (code == '+') {
        // Lets the next word join this piece instead of closing it.
        piece.wordSeen = false;
      }
    } else {
      if (piece.wordSeen) finish();
      piece.any = true;
      AppendWord(w, piece);
    }
  }
  finish();
  return pieces;
}

std::string ReferenceVerseText(const std::vector<TextToken>& tokens, std::uint16_t firstPrintedToken,
                               std::uint16_t separator) {
  std::string text;
  for (const std::string& piece : ReferencePieces(tokens, firstPrintedToken, separator)) text += " " + piece;
  return text;
}

std::vector<TextToken> CurrentVerseTokens(std::uint16_t verse) {
  std::vector<std::uint16_t> list;
  olb::ReadFilteredVerse(verse, list, 7, 0, 0, 1);
  std::vector<TextToken> tokens;
  for (std::size_t i = 1; i < list.size() && i <= list[0]; ++i) {
    // The text is copied out of wordText before the next call puts another there.
    olb::TokenToText(list[i]);
    tokens.push_back({list[i], olb::currentDatabase->wordText});
  }
  return tokens;
}

std::string CurrentVerseText(std::uint16_t verse) {
  return ReferenceVerseText(CurrentVerseTokens(verse), olb::currentDatabase->firstPrintedToken(),
                            olb::currentDatabase->partSeparator);
}

std::string SingleBlanks(const std::string& line) {
  std::string out;
  for (char c : line)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

}  // namespace testsupport

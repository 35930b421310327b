// A small database with special tokens as real texts have them, and the
// text each verse reads as: attachments with each code character, control
// tokens 1 and 2, a "#" word, a part separator, a number token shown, a
// special token that keeps its capital and a lone-blank token. Link
// dbwriter to use it.
#pragma once

#include <string>
#include <vector>

#include "tools/olbmake/database_writer.h"

namespace testsupport {

// Special tokens of the realistic database.
enum RealisticToken : std::uint16_t {
  kComma = 10,      // "  ,"  code blank: the piece ends after it
  kHyphen = 11,     // " +-"  code "+": another word may follow in the piece
  kOpen = 12,       // " -("  code "-": the piece ends before it after a word
  kSemicolon = 13,  // " x;"  code "x": no special effect
  kPeriod = 14,     // "  ."
  kApostrophe = 15, // " +'"
  kSelah = 16,      // "Selah", keeps its capital
  kLoneBlank = 17,  // " ", an attachment without a code: shows nothing
};

struct RealisticDatabase {
  dbwriter::DatabaseSpec spec;
  std::vector<std::string> texts;  // what each verse reads as (part flags 7, numbers kept)
};

inline RealisticDatabase MakeRealisticDatabase() {
  using dbwriter::Number;
  using dbwriter::Special;
  using dbwriter::Word;
  using dbwriter::WordAsWritten;
  RealisticDatabase db;
  dbwriter::DatabaseSpec& spec = db.spec;
  // Control tokens have texts of their own that are never shown.
  spec.specials[dbwriter::kCapitalFirstToken] = {"Cap", true};
  spec.specials[dbwriter::kAllCapitalsToken] = {"CAPS", true};
  spec.specials[kComma] = {"  ,", false};
  spec.specials[kHyphen] = {" +-", false};
  spec.specials[kOpen] = {" -(", false};
  spec.specials[kSemicolon] = {" x;", false};
  spec.specials[kPeriod] = {"  .", false};
  spec.specials[kApostrophe] = {" +'", false};
  spec.specials[kSelah] = {"Selah", true};
  spec.specials[kLoneBlank] = {" ", false};
  spec.verses = {
      {Word("In"), Word("the"), Word("beginning"), Special(kComma), Word("God"), Special(kPeriod)},
      {Word("well"), Special(kHyphen), Word("known"), Special(kOpen), Word("note"), Special(kComma), Word("the"),
       Word("LORD"), Special(kApostrophe), Word("s")},
      {WordAsWritten("#lord"), Word("is"), Special(dbwriter::kAllCapitalsToken), Word("holy"),
       Special(dbwriter::kSeparatorToken), Word("and"), Number(430), Special(kSelah)},
      {Word("And"), Special(kSemicolon), Word("God"), Special(kLoneBlank), Word("saw")},
      {Special(dbwriter::kCapitalFirstToken), Special(dbwriter::kAllCapitalsToken), Word("grace"),
       Special(dbwriter::kSeparatorToken), Word("of"), Special(dbwriter::kCapitalFirstToken)},
      {Special(dbwriter::kSeparatorToken), Word("THE"), Word("KING"), Word("light"), Special(dbwriter::kSeparatorToken),
       Word("light"), Special(dbwriter::kSeparatorToken), Word("light"), Special(dbwriter::kSeparatorToken),
       Word("light")},
  };
  db.texts = {
      " In the beginning, God.",
      " well-known (note, the LORD's",
      " LORD is HOLY \r\n and <430> Selah",
      " And; God saw",
      " Grace \r\n of ",
      " \r\n THE KING light \r\n light \r\n light \r\n light",
  };
  return db;
}

}  // namespace testsupport

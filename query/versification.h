// The versification of the 66-book canon of 31102 verses, Old Testament
// first: verse 1 is Genesis 1:1, 23145 Malachi 4:6, 23146 Matthew 1:1 and
// 31102 Revelation 22:21. A database whose last verse is 31102 and whose
// second section starts at 23146 is numbered this way, and its verse numbers
// can be shown and given as references such as "John 3:16".
#pragma once

#include <cstdint>
#include <string>

namespace query {

constexpr int kCanonBooks = 66;
constexpr std::uint16_t kCanonVerses = 31102;
constexpr std::uint16_t kCanonSecondSection = 23146;  // Matthew 1:1

struct Reference {
  int book = 0;     // 1 to 66
  int chapter = 0;  // from 1
  int verse = 0;    // from 1
};

// The standard English name of book 1 to 66 ("Genesis", "1 John",
// "Song of Solomon", "Psalms"); "" outside.
std::string BookName(int book);

// Chapters of book 1 to 66; 0 outside.
int ChapterCount(int book);

// Verses of a chapter; 0 when the book or chapter does not exist.
int VerseCount(int book, int chapter);

// The verse number (1 to 31102) of a reference, 0 when it does not exist.
std::uint16_t VerseNumber(const Reference& reference);

// The reference of verse number 1 to 31102; false outside.
bool VerseReference(std::uint16_t verse, Reference* reference);

// "John 3:16" for the verse number; "" outside 1 to 31102.
std::string ReferenceText(std::uint16_t verse);

// The same appended to `text` (nothing outside 1 to 31102).
void AppendReference(std::string& text, std::uint16_t verse);

// The book named by a name or abbreviation, any case, blanks and full stops
// ignored ("Gen", "jn", "1Jn", "1 John", "I John", "Song of Solomon",
// "Ps"); 0 when it names no book or several.
int FindBook(const std::string& name);

// Parses "BOOK CHAPTER:VERSE" (also "BOOK CHAPTER.VERSE", and "BOOK VERSE"
// for a book of one chapter) into a verse number. On failure returns 0 and
// puts a message for the user (without the program name) in *error.
std::uint16_t ParseReference(const std::string& text, std::string* error);

}  // namespace query

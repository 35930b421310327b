// The canon's versification: chapters and verses per chapter of every book,
// the book names and the usual abbreviations, and the conversions between
// references and verse numbers.
#include "query/versification.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

namespace query {

namespace {

struct BookNames {
  // Used both ways: BookName and AppendReference print it as it stands, while FindBook compares it
  // after NormaliseName, so "Song of Solomon" is matched as "songofsolomon".
  const char* name;
  // Abbreviations in small letters, without blanks or full stops, one
  // blank between them. The name itself (so written) always counts too.
  const char* abbreviations;
};

// A book's position here is its number less one, and kChapters and the groups in kVerses follow
// the same order, so all three must change together. FindBook takes the first entry that matches,
// so an abbreviation listed under two books would reach only the earlier one.
const BookNames kBooks[kCanonBooks] = {
    {"Genesis", "gen gn ge"},
    {"Exodus", "exod exo ex"},
    {"Leviticus", "lev lv le"},
    {"Numbers", "num nm nu nb"},
    {"Deuteronomy", "deut deu dt de"},
    {"Joshua", "josh jos jsh"},
    {"Judges", "judg jdg jg jdgs"},
    {"Ruth", "rth ru"},
    {"1 Samuel", "1sam 1sa 1sm 1s"},
    {"2 Samuel", "2sam 2sa 2sm 2s"},
    {"1 Kings", "1kgs 1ki 1kg 1k"},
    {"2 Kings", "2kgs 2ki 2kg 2k"},
    {"1 Chronicles", "1chr 1ch 1chron"},
    {"2 Chronicles", "2chr 2ch 2chron"},
    {"Ezra", "ezr"},
    {"Nehemiah", "neh ne"},
    {"Esther", "esth est es"},
    {"Job", "jb"},
    {"Psalms", "ps psa psalm pss psm"},
    {"Proverbs", "prov pro prv pr"},
    {"Ecclesiastes", "eccl eccles ecc ec qoh"},
    {"Song of Solomon", "song sos sng songofsongs canticles cant"},
    {"Isaiah", "isa is"},
    {"Jeremiah", "jer je jr"},
    {"Lamentations", "lam la"},
    {"Ezekiel", "ezek eze ezk"},
    {"Daniel", "dan da dn"},
    {"Hosea", "hos ho"},
    {"Joel", "jl"},
    {"Amos", "am"},
    {"Obadiah", "obad ob"},
    {"Jonah", "jnh"},
    {"Micah", "mic mc"},
    {"Nahum", "nah na"},
    {"Habakkuk", "hab hb"},
    {"Zephaniah", "zeph zep zp"},
    {"Haggai", "hag hg"},
    {"Zechariah", "zech zec zc"},
    {"Malachi", "mal ml"},
    {"Matthew", "matt mat mt"},
    {"Mark", "mrk mk mr"},
    {"Luke", "luk lk"},
    {"John", "jn jhn joh"},
    {"Acts", "act ac"},
    {"Romans", "rom ro rm"},
    {"1 Corinthians", "1cor 1co"},
    {"2 Corinthians", "2cor 2co"},
    {"Galatians", "gal ga"},
    {"Ephesians", "eph ephes"},
    {"Philippians", "phil php pp"},
    {"Colossians", "col"},
    {"1 Thessalonians", "1thess 1thes 1th"},
    {"2 Thessalonians", "2thess 2thes 2th"},
    {"1 Timothy", "1tim 1ti 1tm"},
    {"2 Timothy", "2tim 2ti 2tm"},
    {"Titus", "tit ti"},
    {"Philemon", "philem phm phlm"},
    {"Hebrews", "heb"},
    {"James", "jas jm"},
    {"1 Peter", "1pet 1pe 1pt 1p"},
    {"2 Peter", "2pet 2pe 2pt 2p"},
    {"1 John", "1jn 1jo 1jhn 1joh"},
    {"2 John", "2jn 2jo 2jhn 2joh"},
    {"3 John", "3jn 3jo 3jhn 3joh"},
    {"Jude", "jd"},
    {"Revelation", "rev re rv revelations apocalypse"},
};

// Chapters of each book, in order.
const std::uint8_t kChapters[kCanonBooks] = {
    50, 40, 27, 36, 34, 24, 21, 4, 31, 24, 22, 25, 29, 36, 10, 13, 10, 42, 150, 31, 12, 8, 66, 52,
    5, 48, 12, 14, 3, 9, 1, 4, 7, 3, 3, 3, 2, 14, 4, 28, 16, 24, 21, 28, 16, 16, 13, 6, 6, 4, 4, 5,
    3, 6, 4, 3, 1, 13, 5, 5, 3, 5, 1, 1, 1, 22,
};

// Verses of each chapter, book after book.
const std::uint8_t kVerses[] = {
    // Genesis (50)
    31, 25, 24, 26, 32, 22, 24, 22, 29, 32, 32, 20, 18, 24, 21, 16, 27, 33, 38, 18, 34, 24, 20, 67,
    34, 35, 46, 22, 35, 43, 55, 32, 20, 31, 29, 43, 36, 30, 23, 23, 57, 38, 34, 34, 28, 34, 31, 22,
    33, 26,
    // Exodus (40)
    22, 25, 22, 31, 23, 30, 25, 32, 35, 29, 10, 51, 22, 31, 27, 36, 16, 27, 25, 26, 36, 31, 33, 18,
    40, 37, 21, 43, 46, 38, 18, 35, 23, 35, 35, 38, 29, 31, 43, 38,
    // Leviticus (27)
    17, 16, 17, 35, 19, 30, 38, 36, 24, 20, 47, 8, 59, 57, 33, 34, 16, 30, 37, 27, 24, 33, 44, 23,
    55, 46, 34,
    // Numbers (36)
    54, 34, 51, 49, 31, 27, 89, 26, 23, 36, 35, 16, 33, 45, 41, 50, 13, 32, 22, 29, 35, 41, 30, 25,
    18, 65, 23, 31, 40, 16, 54, 42, 56, 29, 34, 13,
    // Deuteronomy (34)
    46, 37, 29, 49, 33, 25, 26, 20, 29, 22, 32, 32, 18, 29, 23, 22, 20, 22, 21, 20, 23, 30, 25, 22,
    19, 19, 26, 68, 29, 20, 30, 52, 29, 12,
    // Joshua (24)
    18, 24, 17, 24, 15, 27, 26, 35, 27, 43, 23, 24, 33, 15, 63, 10, 18, 28, 51, 9, 45, 34, 16, 33,
    // Judges (21)
    36, 23, 31, 24, 31, 40, 25, 35, 57, 18, 40, 15, 25, 20, 20, 31, 13, 31, 30, 48, 25,
    // Ruth (4)
    22, 23, 18, 22,
    // 1 Samuel (31)
    28, 36, 21, 22, 12, 21, 17, 22, 27, 27, 15, 25, 23, 52, 35, 23, 58, 30, 24, 42, 15, 23, 29, 22,
    44, 25, 12, 25, 11, 31, 13,
    // 2 Samuel (24)
    27, 32, 39, 12, 25, 23, 29, 18, 13, 19, 27, 31, 39, 33, 37, 23, 29, 33, 43, 26, 22, 51, 39, 25,
    // 1 Kings (22)
    53, 46, 28, 34, 18, 38, 51, 66, 28, 29, 43, 33, 34, 31, 34, 34, 24, 46, 21, 43, 29, 53,
    // 2 Kings (25)
    18, 25, 27, 44, 27, 33, 20, 29, 37, 36, 21, 21, 25, 29, 38, 20, 41, 37, 37, 21, 26, 20, 37, 20,
    30,
    // 1 Chronicles (29)
    54, 55, 24, 43, 26, 81, 40, 40, 44, 14, 47, 40, 14, 17, 29, 43, 27, 17, 19, 8, 30, 19, 32, 31,
    31, 32, 34, 21, 30,
    // 2 Chronicles (36)
    17, 18, 17, 22, 14, 42, 22, 18, 31, 19, 23, 16, 22, 15, 19, 14, 19, 34, 11, 37, 20, 12, 21, 27,
    28, 23, 9, 27, 36, 27, 21, 33, 25, 33, 27, 23,
    // Ezra (10)
    11, 70, 13, 24, 17, 22, 28, 36, 15, 44,
    // Nehemiah (13)
    11, 20, 32, 23, 19, 19, 73, 18, 38, 39, 36, 47, 31,
    // Esther (10)
    22, 23, 15, 17, 14, 14, 10, 17, 32, 3,
    // Job (42)
    22, 13, 26, 21, 27, 30, 21, 22, 35, 22, 20, 25, 28, 22, 35, 22, 16, 21, 29, 29, 34, 30, 17, 25,
    6, 14, 23, 28, 25, 31, 40, 22, 33, 37, 16, 33, 24, 41, 30, 24, 34, 17,
    // Psalms (150)
    6, 12, 8, 8, 12, 10, 17, 9, 20, 18, 7, 8, 6, 7, 5, 11, 15, 50, 14, 9, 13, 31, 6, 10, 22, 12, 14,
    9, 11, 12, 24, 11, 22, 22, 28, 12, 40, 22, 13, 17, 13, 11, 5, 26, 17, 11, 9, 14, 20, 23, 19, 9,
    6, 7, 23, 13, 11, 11, 17, 12, 8, 12, 11, 10, 13, 20, 7, 35, 36, 5, 24, 20, 28, 23, 10, 12, 20,
    72, 13, 19, 16, 8, 18, 12, 13, 17, 7, 18, 52, 17, 16, 15, 5, 23, 11, 13, 12, 9, 9, 5, 8, 28, 22,
    35, 45, 48, 43, 13, 31, 7, 10, 10, 9, 8, 18, 19, 2, 29, 176, 7, 8, 9, 4, 8, 5, 6, 5, 6, 8, 8, 3,
    18, 3, 3, 21, 26, 9, 8, 24, 13, 10, 7, 12, 15, 21, 10, 20, 14, 9, 6,
    // Proverbs (31)
    33, 22, 35, 27, 23, 35, 27, 36, 18, 32, 31, 28, 25, 35, 33, 33, 28, 24, 29, 30, 31, 29, 35, 34,
    28, 28, 27, 28, 27, 33, 31,
    // Ecclesiastes (12)
    18, 26, 22, 16, 20, 12, 29, 17, 18, 20, 10, 14,
    // Song of Solomon (8)
    17, 17, 11, 16, 16, 13, 13, 14,
    // Isaiah (66)
    31, 22, 26, 6, 30, 13, 25, 22, 21, 34, 16, 6, 22, 32, 9, 14, 14, 7, 25, 6, 17, 25, 18, 23, 12,
    21, 13, 29, 24, 33, 9, 20, 24, 17, 10, 22, 38, 22, 8, 31, 29, 25, 28, 28, 25, 13, 15, 22, 26,
    11, 23, 15, 12, 17, 13, 12, 21, 14, 21, 22, 11, 12, 19, 12, 25, 24,
    // Jeremiah (52)
    19, 37, 25, 31, 31, 30, 34, 22, 26, 25, 23, 17, 27, 22, 21, 21, 27, 23, 15, 18, 14, 30, 40, 10,
    38, 24, 22, 17, 32, 24, 40, 44, 26, 22, 19, 32, 21, 28, 18, 16, 18, 22, 13, 30, 5, 28, 7, 47,
    39, 46, 64, 34,
    // Lamentations (5)
    22, 22, 66, 22, 22,
    // Ezekiel (48)
    28, 10, 27, 17, 17, 14, 27, 18, 11, 22, 25, 28, 23, 23, 8, 63, 24, 32, 14, 49, 32, 31, 49, 27,
    17, 21, 36, 26, 21, 26, 18, 32, 33, 31, 15, 38, 28, 23, 29, 49, 26, 20, 27, 31, 25, 24, 23, 35,
    // Daniel (12)
    21, 49, 30, 37, 31, 28, 28, 27, 27, 21, 45, 13,
    // Hosea (14)
    11, 23, 5, 19, 15, 11, 16, 14, 17, 15, 12, 14, 16, 9,
    // Joel (3)
    20, 32, 21,
    // Amos (9)
    15, 16, 15, 13, 27, 14, 17, 14, 15,
    // Obadiah (1)
    21,
    // Jonah (4)
    17, 10, 10, 11,
    // Micah (7)
    16, 13, 12, 13, 15, 16, 20,
    // Nahum (3)
    15, 13, 19,
    // Habakkuk (3)
    17, 20, 19,
    // Zephaniah (3)
    18, 15, 20,
    // Haggai (2)
    15, 23,
    // Zechariah (14)
    21, 13, 10, 14, 11, 15, 14, 23, 17, 12, 17, 14, 9, 21,
    // Malachi (4)
    14, 17, 18, 6,
    // Matthew (28)
    25, 23, 17, 25, 48, 34, 29, 34, 38, 42, 30, 50, 58, 36, 39, 28, 27, 35, 30, 34, 46, 46, 39, 51,
    46, 75, 66, 20,
    // Mark (16)
    45, 28, 35, 41, 43, 56, 37, 38, 50, 52, 33, 44, 37, 72, 47, 20,
    // Luke (24)
    80, 52, 38, 44, 39, 49, 50, 56, 62, 42, 54, 59, 35, 35, 32, 31, 37, 43, 48, 47, 38, 71, 56, 53,
    // John (21)
    51, 25, 36, 54, 47, 71, 53, 59, 41, 42, 57, 50, 38, 31, 27, 33, 26, 40, 42, 31, 25,
    // Acts (28)
    26, 47, 26, 37, 42, 15, 60, 40, 43, 48, 30, 25, 52, 28, 41, 40, 34, 28, 41, 38, 40, 30, 35, 27,
    27, 32, 44, 31,
    // Romans (16)
    32, 29, 31, 25, 21, 23, 25, 39, 33, 21, 36, 21, 14, 23, 33, 27,
    // 1 Corinthians (16)
    31, 16, 23, 21, 13, 20, 40, 13, 27, 33, 34, 31, 13, 40, 58, 24,
    // 2 Corinthians (13)
    24, 17, 18, 18, 21, 18, 16, 24, 15, 18, 33, 21, 14,
    // Galatians (6)
    24, 21, 29, 31, 26, 18,
    // Ephesians (6)
    23, 22, 21, 32, 33, 24,
    // Philippians (4)
    30, 30, 21, 23,
    // Colossians (4)
    29, 23, 25, 18,
    // 1 Thessalonians (5)
    10, 20, 13, 18, 28,
    // 2 Thessalonians (3)
    12, 17, 18,
    // 1 Timothy (6)
    20, 15, 16, 16, 25, 21,
    // 2 Timothy (4)
    18, 26, 17, 22,
    // Titus (3)
    16, 15, 15,
    // Philemon (1)
    25,
    // Hebrews (13)
    14, 18, 19, 16, 14, 20, 28, 13, 28, 39, 40, 29, 25,
    // James (5)
    27, 26, 18, 17, 20,
    // 1 Peter (5)
    25, 25, 22, 19, 14,
    // 2 Peter (3)
    21, 22, 18,
    // 1 John (5)
    10, 29, 24, 21, 21,
    // 2 John (1)
    13,
    // 3 John (1)
    14,
    // Jude (1)
    25,
    // Revelation (22)
    20, 29, 22, 11, 14, 17, 17, 13, 21, 11, 19, 17, 18, 20, 8, 21, 18, 24, 21, 15, 27, 21,
};

// Where each book's chapters start in kVerses and where each chapter's verses
// start in the numbering, computed once.
struct Starts {
  // The extra last element holds the total number of chapters, so that book b's chapters (from 0)
  // are the half-open range from element b to element b + 1, for the last book too. Genesis starts
  // at 0, Exodus at 50 and Leviticus at 90.
  std::array<int, kCanonBooks + 1> firstChapter{};  // index in kVerses
  // Indexed like kVerses, across all books. The values are the verses counted before the chapter:
  // 0 for Genesis 1, 31 for Genesis 2, 56 for Genesis 3. Adding a verse within the chapter gives
  // its number in the whole canon.
  std::vector<std::uint16_t> chapterStart;          // verse number before verse 1 of the chapter
};

// Walks kChapters and kVerses side by side, keeping a running chapter index and a running verse
// total. The number of entries in kVerses must equal the sum of kChapters, or the books after a
// mismatch get the wrong chapters.
const Starts& TableStarts() {
  // A function-local static is built on the first call and initialised once even when several
  // threads call together. After that it is only read.
  static const Starts starts = [] {
    Starts s;
    int chapter = 0;
    unsigned verse = 0;
    for (int b = 0; b < kCanonBooks; ++b) {
      s.firstChapter[static_cast<std::size_t>(b)] = chapter;
      for (int c = 0; c < kChapters[b]; ++c) {
        // The total is stored before this chapter's verses are added, so it counts only what comes
        // before. The whole sum stays well under 65535, which is why 16 bits are enough.
        s.chapterStart.push_back(static_cast<std::uint16_t>(verse));
        verse += kVerses[chapter];
        ++chapter;
      }
    }
    // Closes the last book's range. TableOfVerses reads this element as the end of Revelation's
    // chapters.
    s.firstChapter[kCanonBooks] = chapter;
    s.chapterStart.push_back(static_cast<std::uint16_t>(verse));
    return s;
  }();
  return starts;
}

// Small letters, blanks and full stops dropped.
std::string NormaliseName(const std::string& name) {
  // Names typed by the user and names from kBooks go through this same function, so "1 John",
  // "1john" and "1 JOHN." all become "1john".
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '.' || c == '\t') continue;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// "I John", "II Kings", "First John": the number words a book name may
// start with, as the digit they stand for.
std::string NumberWordsToDigits(const std::string& name) {
  // Written in small letters because the word is normalised before the comparison. Only a whole
  // first word counts, so "Isaiah" is not taken for "i" and a rest.
  static const char* const kWords[][2] = {{"i", "1"},      {"ii", "2"},      {"iii", "3"},    {"1st", "1"},
                                          {"2nd", "2"},    {"3rd", "3"},     {"first", "1"},  {"second", "2"},
                                          {"third", "3"}};
  // The word must be set off by a blank: "II Kings" is converted, "IIKings" comes back unchanged.
  // The caller trims first, since a leading blank would make the first word empty.
  std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return name;
  std::string first = NormaliseName(name.substr(0, blank));
  for (const auto& word : kWords) {
    // The rest keeps its leading blank, so "II Kings" becomes "2 Kings". FindBook drops the blank
    // afterwards.
    if (first == word[0]) return word[1] + name.substr(blank);
  }
  return name;
}

// Compares whole words of the list, not parts of them: in "gen gn ge" the key "ge" matches the
// third word, and "g" matches none. The key must already be normalised, as the list is.
bool HasAbbreviation(const char* list, const std::string& key) {
  std::string all = list;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(' ', start);
    // The last word has no blank after it and ends with the list.
    if (end == std::string::npos) end = all.size();
    if (all.compare(start, end - start, key) == 0) return true;
    // After the last word this goes one past the size and ends the loop. For "gen gn ge", of size
    // 9, the words start at 0, 4 and 7, then start becomes 10.
    start = end + 1;
  }
  return false;
}

std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  // Text that is empty or all blanks has to leave here, because substr would throw when given npos
  // as its start.
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// A decimal number of 1 to 3 digits; 0 when the text is not one.
int SmallNumber(const std::string& text) {
  // Three digits cover the largest counts in the tables, 150 chapters and 176 verses, and keep the
  // value from overflowing. Leading zeros are accepted, so "016" is 16. "0" and "000" give the
  // same 0 as a failure, which suits callers because chapters and verses count from 1.
  if (text.empty() || text.size() > 3) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string BookName(int book) {
  if (book < 1 || book > kCanonBooks) return std::string();
  return kBooks[book - 1].name;
}

int ChapterCount(int book) {
  // VerseCount, and through it VerseNumber, relies on this 0 to turn away a book out of range.
  if (book < 1 || book > kCanonBooks) return 0;
  return kChapters[book - 1];
}

int VerseCount(int book, int chapter) {
  // Checks the book as well: a bad book has 0 chapters, so every chapter from 1 is too large and
  // the line below never indexes with it.
  if (chapter < 1 || chapter > ChapterCount(book)) return 0;
  // For Exodus 3 the index is 50 + 3 - 1 = 52, which holds 22.
  return kVerses[TableStarts().firstChapter[static_cast<std::size_t>(book - 1)] + chapter - 1];
}

std::uint16_t VerseNumber(const Reference& reference) {
  // This one test covers book, chapter and verse, since VerseCount gives 0 for a book or chapter
  // that does not exist. The table lookups below depend on it.
  if (reference.verse < 1 || reference.verse > VerseCount(reference.book, reference.chapter)) return 0;
  const Starts& starts = TableStarts();
  std::size_t chapter =
      static_cast<std::size_t>(starts.firstChapter[static_cast<std::size_t>(reference.book - 1)] + reference.chapter - 1);
  // Genesis 2:3 is 31 + 3 = 34. A real verse never gives 0, which leaves 0 free to mean failure.
  return static_cast<std::uint16_t>(starts.chapterStart[chapter] + reference.verse);
}

// The chapter (index in kVerses) of every verse and the book of every
// chapter, so that a verse's reference is found without a search.
struct VerseTable {
  std::vector<std::uint16_t> chapterOfVerse;  // [verse - 1]
  std::vector<std::uint8_t> bookOfChapter;    // [chapter index], book from 1
};

// The inverse of TableStarts, also built once on first use and then only read. It spends one entry
// per verse to save searching chapterStart.
const VerseTable& TableOfVerses() {
  static const VerseTable table = [] {
    VerseTable t;
    const Starts& starts = TableStarts();
    for (int b = 0; b < kCanonBooks; ++b) {
      for (int c = starts.firstChapter[static_cast<std::size_t>(b)]; c < starts.firstChapter[static_cast<std::size_t>(b + 1)];
           ++c) {
        // One entry per chapter in the order of kVerses, so the position in this vector equals c.
        t.bookOfChapter.push_back(static_cast<std::uint8_t>(b + 1));
        // Appends the chapter's index as many times as it has verses: 31 zeros for Genesis 1, then
        // 25 ones for Genesis 2.
        t.chapterOfVerse.insert(t.chapterOfVerse.end(), kVerses[c], static_cast<std::uint16_t>(c));
      }
    }
    return t;
  }();
  return table;
}

bool VerseReference(std::uint16_t verse, Reference* reference) {
  // The lookup in chapterOfVerse stays in range only while the counts in kVerses add up to
  // kCanonVerses. On false the caller's Reference is left as it was.
  if (verse < 1 || verse > kCanonVerses) return false;
  const Starts& starts = TableStarts();
  const VerseTable& table = TableOfVerses();
  // Verse 34 finds chapter index 1, which belongs to book 1. The chapter is then 1 - 0 + 1 = 2 and
  // the verse 34 - 31 = 3, so Genesis 2:3, undoing VerseNumber. Verse 1534 finds index 50 and
  // gives Exodus 1:1.
  std::uint16_t chapter = table.chapterOfVerse[verse - 1u];
  int book = table.bookOfChapter[chapter];
  reference->book = book;
  reference->chapter = chapter - starts.firstChapter[static_cast<std::size_t>(book - 1)] + 1;
  reference->verse = verse - starts.chapterStart[chapter];
  return true;
}

void AppendReference(std::string& text, std::uint16_t verse) {
  Reference r;
  if (!VerseReference(verse, &r)) return;
  // Ample for chapter and verse numbers, which have at most three digits.
  char number[8];
  text += kBooks[r.book - 1].name;
  text += ' ';
  // to_chars writes no terminating zero, so the length is taken from the end pointer it returns.
  // The buffer is used again for the verse.
  text.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, r.chapter).ptr - number));
  text += ':';
  text.append(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, r.verse).ptr - number));
}

std::string ReferenceText(std::uint16_t verse) {
  std::string text;
  AppendReference(text, verse);
  return text;
}

int FindBook(const std::string& name) {
  // The order matters: trimming comes first so that the first blank really ends the first word,
  // and the number word is replaced while that blank is still there. " II Kings" goes to "II
  // Kings", "2 Kings" and then "2kings".
  std::string key = NormaliseName(NumberWordsToDigits(Trim(name)));
  if (key.empty()) return 0;
  // Full names and abbreviations are tried for all books before any beginnings. That is how "phil"
  // gives Philippians although Philemon starts the same way.
  for (int b = 0; b < kCanonBooks; ++b) {
    if (key == NormaliseName(kBooks[b].name) || HasAbbreviation(kBooks[b].abbreviations, key)) return b + 1;
  }
  // Otherwise the start of exactly one book's name ("Deuter", "Lament").
  if (key.size() < 2) return 0;
  // Single letters have been turned away by now; otherwise "o" would name Obadiah, the only book
  // starting with it.
  int found = 0;
  for (int b = 0; b < kCanonBooks; ++b) {
    if (NormaliseName(kBooks[b].name).compare(0, key.size(), key) == 0) {
      // A second match makes the text ambiguous: "jud" begins both Judges and Jude and so names
      // neither.
      if (found != 0) return 0;
      found = b + 1;
    }
  }
  return found;
}

// Splits the text into book and numbers, then checks book, chapter and verse in that order, so the
// message names the first part that is wrong. *error is written only on failure, and the pointer
// must not be null.
std::uint16_t ParseReference(const std::string& text, std::string* error) {
  std::string reference = Trim(text);
  // The numbers are the digits, colons and full stops at the end; the book
  // is what comes before them.
  std::size_t numbersStart = reference.size();
  // Scanning from the end keeps a digit that opens a book's name out of the numbers: "1 John 3:16"
  // stops at the blank before the 3 and leaves "1 John". A blank inside the numbers also stops it,
  // so "John 3: 16" takes "John 3:" for the book and fails.
  while (numbersStart > 0) {
    char c = reference[numbersStart - 1];
    if ((c < '0' || c > '9') && c != ':' && c != '.') break;
    --numbersStart;
  }
  std::string bookText = Trim(reference.substr(0, numbersStart));
  // For "Gen.1:1" the scan has also taken the full stop, giving ".1:1", which the loop below cuts
  // to "1:1".
  std::string numbers = reference.substr(numbersStart);
  // A full stop right after the book's name belongs to the name ("Gen.1:1").
  while (!numbers.empty() && numbers[0] == '.') numbers.erase(0, 1);
  // A bare number such as "316" has no book left, and a bare name such as "John" or "Gen." has no
  // numbers.
  if (bookText.empty() || numbers.empty()) {
    *error = "'" + text + "' is not a verse number or a reference such as John 3:16";
    return 0;
  }
  int book = FindBook(bookText);
  if (book == 0) {
    *error = "no book of the Bible is called '" + bookText + "'";
    return 0;
  }
  // Only the first separator splits. In "3:16:2" the verse part is "16:2", which SmallNumber turns
  // into 0, so the text is refused.
  std::size_t colon = numbers.find_first_of(":.");
  Reference r;
  r.book = book;
  if (colon == std::string::npos) {
    // A lone number is a verse in a book of one chapter: "Jude 5" is Jude 1:5, and "Jude 1" is its
    // first verse, not the chapter. "John 3" is refused.
    if (ChapterCount(book) != 1) {
      *error = "'" + text + "' names a chapter, not a verse (give chapter:verse, as in " + BookName(book) + " 1:1)";
      return 0;
    }
    r.chapter = 1;
    // A 0 from here is not caught at once but fails in VerseNumber, so "Jude 1000" is reported as
    // a verse that Jude 1 does not have.
    r.verse = SmallNumber(numbers);
  } else {
    r.chapter = SmallNumber(numbers.substr(0, colon));
    r.verse = SmallNumber(numbers.substr(colon + 1));
    // Covers a missing part, a stray separator, more than three digits and a written 0 alike.
    if (r.chapter == 0 || r.verse == 0) {
      *error = "'" + text + "' is not a reference such as John 3:16";
      return 0;
    }
  }
  // Tested before the verse, or a bad chapter would be reported as having 0 verses. A lone number
  // has chapter 1 and passes, so the message can count on a separator. "Jude 2:1" gives "Jude has
  // no chapter 2 (it has 1)".
  if (r.chapter < 1 || r.chapter > ChapterCount(book)) {
    *error = BookName(book) + " has no chapter " + numbers.substr(0, colon) + " (it has " +
             std::to_string(ChapterCount(book)) + ")";
    return 0;
  }
  std::uint16_t verse = VerseNumber(r);
  // Book and chapter are known to exist here, so 0 can only mean the verse: "John 3:40" gives
  // "John 3 has no verse 40 (it has 36)".
  if (verse == 0) {
    *error = BookName(book) + " " + std::to_string(r.chapter) + " has no verse " +
             (colon == std::string::npos ? numbers : numbers.substr(colon + 1)) + " (it has " +
             std::to_string(VerseCount(book, r.chapter)) + ")";
    return 0;
  }
  return verse;
}

}  // namespace query

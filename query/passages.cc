// REF lists: the text is cut into words, numbers and marks, book names are
// found greedily (the longest run of words that names a book), and each REF
// is read as a book or range of books, then chapters, verses and ranges of
// them separated by commas.
#include "query/passages.h"

#include <cstddef>

#include "platform/ascii.h"
#include "query/versification.h"

namespace query {

namespace {

enum class Kind { kWord, kNumber, kColon, kDot, kDash, kComma, kSemicolon, kOther };

struct Lexeme {
  Kind kind = Kind::kOther;
  std::string text;
  std::size_t begin = 0;  // where it stands in the source text
  std::size_t end = 0;
};

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The en dash and em dash (UTF-8) read as '-', as references are often
// typeset with them.
std::size_t DashLength(const std::string& text, std::size_t at) {
  if (text[at] == '-') return 1;
  if (text.compare(at, 3, "\xE2\x80\x93") == 0 || text.compare(at, 3, "\xE2\x80\x94") == 0) return 3;
  return 0;
}

std::vector<Lexeme> Cut(const std::string& text) {
  std::vector<Lexeme> lexemes;
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
      continue;
    }
    Lexeme l;
    l.begin = at;
    std::size_t dash = DashLength(text, at);
    if (dash != 0) {
      l.kind = Kind::kDash;
      at += dash;
    } else if (IsDigit(c)) {
      l.kind = Kind::kNumber;
      while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at]))) ++at;
    } else if (IsLetter(c)) {
      l.kind = Kind::kWord;
      while (at < text.size() && IsLetter(static_cast<unsigned char>(text[at])) && DashLength(text, at) == 0) ++at;
    } else {
      l.kind = c == ':' ? Kind::kColon : c == '.' ? Kind::kDot : c == ',' ? Kind::kComma
               : c == ';' ? Kind::kSemicolon : Kind::kOther;
      ++at;
    }
    l.end = at;
    l.text = text.substr(l.begin, l.end - l.begin);
    lexemes.push_back(l);
  }
  return lexemes;
}

// A book name found at a place in the lexemes: the first and last book
// (the same for one book; 1 to 39 for "OT") and the lexeme after the name.
struct BookMatch {
  int first = 0;
  int last = 0;
  std::size_t next = 0;
};

bool SameLetters(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = platform::AsciiCapital(a[i]);
    if (x != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// The longest run of lexemes from `at` that names a book: up to four words,
// the first of which may be the number 1 to 3 ("1 John", "1Jn"), with a full
// stop after it ("Gen.") taken into the name. "OT" and "NT" name the two
// testaments.
bool MatchBook(const std::vector<Lexeme>& lexemes, std::size_t at, BookMatch* match) {
  if (at >= lexemes.size()) return false;
  const Lexeme& first = lexemes[at];
  if (first.kind == Kind::kWord && (SameLetters(first.text, "OT") || SameLetters(first.text, "NT"))) {
    bool old = SameLetters(first.text, "OT");
    match->first = old ? 1 : 40;
    match->last = old ? 39 : kCanonBooks;
    match->next = at + 1;
    return true;
  }
  bool numbered = first.kind == Kind::kNumber && first.text.size() == 1 && first.text[0] >= '1' && first.text[0] <= '3';
  if (first.kind != Kind::kWord && !numbered) return false;
  std::string name;
  bool found = false;
  for (std::size_t i = at; i < lexemes.size() && i < at + 4; ++i) {
    if (i > at && lexemes[i].kind != Kind::kWord) break;
    if (!name.empty()) name += ' ';
    name += lexemes[i].text;
    int book = FindBook(name);
    if (book != 0) {
      match->first = match->last = book;
      match->next = i + 1;
      found = true;
    }
  }
  if (found && match->next < lexemes.size() && lexemes[match->next].kind == Kind::kDot) ++match->next;
  return found;
}

class PassageParser {
 public:
  PassageParser(const std::string& text, const PassageDatabase& database, std::vector<std::uint16_t>* verses,
                std::string* error)
      : text_(text), lexemes_(Cut(text)), database_(database), verses_(verses), error_(error) {}

  bool Parse() {
    while (at_ < lexemes_.size()) {
      if (Is(Kind::kSemicolon)) {
        ++at_;
        continue;
      }
      refStart_ = at_;
      BookMatch book;
      if (MatchBook(lexemes_, at_, &book)) {
        if (!database_.canon) return NeedCanon();
        at_ = book.next;
        if (!ParseBookRef(book)) return false;
      } else if (Is(Kind::kNumber)) {
        if (!ParseVerseNumbers()) return false;
      } else if (Is(Kind::kWord)) {
        return Fail("no book of the Bible is called " + UnknownName());
      } else {
        return Fail("'" + lexemes_[at_].text + "' is not part of a reference such as John 3:16");
      }
      if (!AtRefEnd()) return Unexpected();
    }
    return true;
  }

 private:
  bool Is(Kind kind) const { return at_ < lexemes_.size() && lexemes_[at_].kind == kind; }
  bool IsAt(std::size_t i, Kind kind) const { return i < lexemes_.size() && lexemes_[i].kind == kind; }

  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  // The text of the REF read so far, for messages.
  std::string RefText(std::size_t endLexeme) const {
    if (refStart_ >= lexemes_.size()) return std::string();
    std::size_t last = endLexeme == 0 ? refStart_ : endLexeme - 1;
    if (last >= lexemes_.size()) last = lexemes_.size() - 1;
    if (last < refStart_) last = refStart_;
    return text_.substr(lexemes_[refStart_].begin, lexemes_[last].end - lexemes_[refStart_].begin);
  }

  // The words at the place of an unknown book name, up to the numbers.
  std::string UnknownName() const {
    std::string name;
    for (std::size_t i = at_; i < lexemes_.size() && lexemes_[i].kind == Kind::kWord; ++i) {
      if (!name.empty()) name += ' ';
      name += lexemes_[i].text;
    }
    return name;
  }

  bool NeedCanon() {
    return Fail("book names such as " + lexemes_[at_].text +
                " need a database numbered as the 31102-verse canon, and this one is not: give verse numbers "
                "(as in 26137-26139)");
  }

  bool AtRefEnd() const {
    BookMatch book;
    return at_ >= lexemes_.size() || Is(Kind::kSemicolon) || MatchBook(lexemes_, at_, &book);
  }

  bool Unexpected() {
    if (Is(Kind::kWord)) return Fail("no book of the Bible is called " + UnknownName());
    return Fail("'" + RefText(at_ + 1) + "' is not a reference such as John 3:16, John 3:16-18 or John 3");
  }

  // A chapter or verse number; one of more than six digits is held as
  // 999999, which no book has.
  int Number() {
    const std::string& t = lexemes_[at_++].text;
    if (t.size() > 6) return 999999;
    int v = 0;
    for (char c : t) v = v * 10 + (c - '0');
    return v;
  }

  void AddRange(std::uint16_t from, std::uint16_t to) {
    for (std::uint32_t v = from; v <= to; ++v) verses_->push_back(static_cast<std::uint16_t>(v));
  }

  bool CheckChapter(int book, int chapter) {
    if (chapter >= 1 && chapter <= ChapterCount(book)) return true;
    return Fail(BookName(book) + " has no chapter " + std::to_string(chapter) + " (it has " +
                std::to_string(ChapterCount(book)) + ")");
  }

  bool CheckVerse(int book, int chapter, int verse) {
    if (!CheckChapter(book, chapter)) return false;
    if (verse >= 1 && verse <= VerseCount(book, chapter)) return true;
    return Fail(BookName(book) + " " + std::to_string(chapter) + " has no verse " + std::to_string(verse) +
                " (it has " + std::to_string(VerseCount(book, chapter)) + ")");
  }

  std::uint16_t FirstOfChapter(int book, int chapter) const { return VerseNumber(Reference{book, chapter, 1}); }
  std::uint16_t LastOfChapter(int book, int chapter) const {
    return VerseNumber(Reference{book, chapter, VerseCount(book, chapter)});
  }

  bool Backwards() { return Fail("the range " + RefText(at_) + " runs backwards"); }

  // A book or a range of books, then its chapters and verses, if any.
  bool ParseBookRef(const BookMatch& book) {
    int last = book.last;
    if (Is(Kind::kDash)) {
      BookMatch end;
      if (!MatchBook(lexemes_, at_ + 1, &end)) {
        if (book.first != book.last) return Unexpected();
        return ParseChapterItems(book.first);
      }
      at_ = end.next;
      last = end.last;
      if (end.first < book.first) return Backwards();
      if (Is(Kind::kNumber)) return Unexpected();
    } else if (Is(Kind::kNumber)) {
      if (book.first != book.last) return Unexpected();
      return ParseChapterItems(book.first);
    }
    AddRange(FirstOfChapter(book.first, 1), LastOfChapter(last, ChapterCount(last)));
    return true;
  }

  // One place of a REF: a chapter, or chapter and verse ("3:16", "3.16").
  struct Place {
    int chapter = 0;
    int verse = 0;  // 0: the whole chapter
  };

  // Items separated by commas: "3", "3:16", "3:16-18", "1:1-2:3", "3-4".
  // A lone number is a verse in a book of one chapter and after an item
  // that named a verse ("3:16,18"), a chapter otherwise.
  bool ParseChapterItems(int book) {
    bool oneChapter = ChapterCount(book) == 1;
    int chapter = 1;
    bool verseMode = oneChapter;
    for (;;) {
      if (!Is(Kind::kNumber)) return Unexpected();
      Place from;
      if (!ReadPlace(verseMode, chapter, &from)) return false;
      Place to = from;
      if (Is(Kind::kDash)) {
        ++at_;
        if (!Is(Kind::kNumber)) return Unexpected();
        if (!ReadPlace(from.verse != 0, from.chapter, &to)) return false;
        // "3-4:2" starts at chapter 3's first verse; "3:16-4" ends at verse
        // 4 of chapter 3, as readers mean it.
        if (from.verse == 0 && to.verse != 0) from.verse = 1;
      }
      if (!AddPlaces(book, from, to)) return false;
      chapter = to.chapter;
      verseMode = oneChapter || to.verse != 0;
      if (!Is(Kind::kComma)) return true;
      ++at_;
    }
  }

  // Reads a chapter with an optional verse, or, in verse mode, a lone
  // number as a verse of `chapter`.
  bool ReadPlace(bool verseMode, int chapter, Place* place) {
    int n = Number();
    if ((Is(Kind::kColon) || Is(Kind::kDot)) && IsAt(at_ + 1, Kind::kNumber)) {
      ++at_;
      place->chapter = n;
      place->verse = Number();
      return true;
    }
    if (verseMode) {
      place->chapter = chapter;
      place->verse = n;
    } else {
      place->chapter = n;
      place->verse = 0;
    }
    return true;
  }

  bool AddPlaces(int book, const Place& from, const Place& to) {
    if (from.verse == 0) {
      if (!CheckChapter(book, from.chapter) || !CheckChapter(book, to.chapter)) return false;
    } else {
      if (!CheckVerse(book, from.chapter, from.verse)) return false;
      if (to.verse == 0 ? !CheckChapter(book, to.chapter) : !CheckVerse(book, to.chapter, to.verse)) return false;
    }
    std::uint16_t first = from.verse == 0 ? FirstOfChapter(book, from.chapter)
                                          : VerseNumber(Reference{book, from.chapter, from.verse});
    std::uint16_t last = to.verse == 0 ? LastOfChapter(book, to.chapter)
                                       : VerseNumber(Reference{book, to.chapter, to.verse});
    if (last < first) return Backwards();
    AddRange(first, last);
    return true;
  }

  // Plain verse numbers: "26137", "26137-26139", "1,5,7-9".
  bool ParseVerseNumbers() {
    for (;;) {
      if (!Is(Kind::kNumber)) return Unexpected();
      std::uint32_t from = 0, to = 0;
      if (!ReadVerseNumber(&from)) return false;
      to = from;
      if (Is(Kind::kDash)) {
        ++at_;
        if (!Is(Kind::kNumber)) return Unexpected();
        if (!ReadVerseNumber(&to)) return false;
        if (to < from) return Backwards();
      }
      if (Is(Kind::kColon) || Is(Kind::kDot)) {
        return Fail("'" + RefText(at_ + 2) + "' needs a book name, as in John " + RefText(at_ + 2));
      }
      AddRange(static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to));
      if (!Is(Kind::kComma)) return true;
      ++at_;
    }
  }

  bool ReadVerseNumber(std::uint32_t* verse) {
    const std::string& t = lexemes_[at_].text;
    std::uint32_t v = 0;
    bool tooLarge = t.size() > 5;
    for (std::size_t i = 0; i < t.size() && !tooLarge; ++i) v = v * 10 + static_cast<std::uint32_t>(t[i] - '0');
    if (tooLarge || v == 0 || v > database_.lastVerse) {
      return Fail("verse " + t + " is not in the database (its verses are 1 to " +
                  std::to_string(database_.lastVerse) + ")");
    }
    ++at_;
    *verse = v;
    return true;
  }

  const std::string& text_;
  std::vector<Lexeme> lexemes_;
  PassageDatabase database_;
  std::vector<std::uint16_t>* verses_;
  std::string* error_;
  std::size_t at_ = 0;
  std::size_t refStart_ = 0;
};

}  // namespace

bool ParsePassages(const std::string& text, const PassageDatabase& database, std::vector<std::uint16_t>* verses,
                   std::string* error) {
  verses->clear();
  PassageParser parser(text, database, verses, error);
  if (parser.Parse()) {
    if (!verses->empty()) return true;
    *error = "no passage given (as in John 3:16, Ps 23 or Jude)";
  }
  verses->clear();
  return false;
}

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    if (!text.empty()) text += ' ';
    text += arg;
  }
  return text;
}

}  // namespace query

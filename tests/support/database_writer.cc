// The database writer. The byte layouts it produces:
//
// Block index (TEXTNDX.DAT, XREFNDXS.DAT; the list part of XREFNDX.DAT):
//   block 0 holds the header (format byte 1, entry size S, 0) padded to S
//   bytes; block b (from 1) holds items 32(b-1)+1 .. 32b: a three-byte base
//   (the offset of its first item), then 32 lengths: one byte each in a
//   35-byte part, 12 bits each in a 51-byte part (pair j in bytes 3j..3j+2:
//   low 8 bits of the first, its high 4 bits with the low 4 of the second,
//   the high 8 of the second), 16 bits each otherwise.
// XREFNDX.DAT block layout: header 2 (or 1 for whole spellings), 35, S-35,
//   the word count, half the spelling block size; each block a 35-byte
//   spelling part (base in TOKENS.DAT and one control byte per word: kept
//   prefix << 5 | new characters, or the length for whole spellings) and the
//   list part over XREF.DAT.
// XREFNDX.DAT fixed layout: 7 bytes per entry (list offset, control byte,
//   spelling offset, each offset three bytes); the header is entry 0, so the
//   dictionary's entry 0 is a filler whose fields the header bytes make up;
//   one entry after the last closes the last verse list.
// Verse lists: plain 16-bit numbers, or packed (two bytes 0x80|v&0x7F, v>>7
//   for an absolute number, one byte below 128 for a step up).
// Tokens: one byte below 128, two bytes 0x80|t&0x7F, t>>7 up to 32767, or
//   16-bit words in a wide-token database.
#include "tests/support/database_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/paths.h"

namespace dbwriter {

// Leaves asWritten at its default, so Fold may still change the letter case of the word before it
// is looked up or stored.
VerseItem Word(const std::string& word) {
  VerseItem item;
  item.kind = VerseItem::kWord;
  item.word = word;
  return item;
}

// Makes Fold return the spelling untouched, so the verse gets no capital token and the dictionary
// receives exactly these letters.
VerseItem WordAsWritten(const std::string& word) {
  VerseItem item = Word(word);
  item.asWritten = true;
  return item;
}

// The token is not checked here: WriteDatabase refuses a special above 127 when it encodes the
// verse.
VerseItem Special(std::uint16_t token) {
  VerseItem item;
  item.kind = VerseItem::kSpecial;
  item.value = token;
  return item;
}

// Holds the bare number. WriteDatabase adds the first number token to it and refuses a sum beyond
// the token range of the layout.
VerseItem Number(std::uint16_t number) {
  VerseItem item;
  item.kind = VerseItem::kNumber;
  item.value = number;
  return item;
}

namespace {

using Bytes = std::string;

bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsSmall(c) || IsCapital(c); }

// Low byte first; bits above the sixteenth are dropped without notice, so callers check the range
// beforehand.
void PutU16(Bytes& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutU24(Bytes& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>((v >> 16) & 0xFF);
}

// Works on the ASCII letters alone: adding 32 turns 'A' into 'a', and other bytes pass through
// unchanged. WriteDatabase also uses it for lower-case file names.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (IsCapital(c)) c = static_cast<char>(c + 32);
  return r;
}

std::string CapitalFirst(const std::string& s) {
  std::string r = s;
  if (!r.empty() && IsSmall(r[0])) r[0] = static_cast<char>(r[0] - 32);
  return r;
}

// How a word of the text enters the dictionary.
struct FoldedWord {
  std::string stored;
  bool capital = false;  // written as the capital token before the word
};

// Splits a text word into its dictionary spelling and a flag for the capital token. With
// compressed spellings "Abram" gives "abram" plus the flag; with whole spellings it gives "Abram"
// plus the flag, and "the" gives "The" without it. A capital anywhere in the word sets the flag.
FoldedWord Fold(const VerseItem& item, const Layout& layout) {
  FoldedWord f;
  const std::string& w = item.word;
  if (layout.caseSensitive || item.asWritten || w == "LORD" || w == "GOD") {
    f.stored = w;
    return f;
  }
  std::string lower = Lower(w);
  f.capital = lower != w;
  // Whole spellings are shown as stored, so they are stored as looked up.
  f.stored = layout.compressedSpellings ? lower : CapitalFirst(lower);
  return f;
}

// The readers' view of a stored spelling.
void Present(const std::string& stored, const Layout& layout, WrittenEntry& e) {
  e.stored = stored;
  e.presented = stored;
  e.spellingLength = static_cast<int>(stored.size());
  e.text = stored;
  if (!layout.compressedSpellings) return;
  if (!stored.empty() && IsSmall(stored[0])) {
    // A negative length marks a compressed spelling stored with a small first letter. "abram" gets
    // length -5, and unless the layout is case-sensitive it is presented as "Abram" while its text
    // stays "abram".
    e.spellingLength = -e.spellingLength;
    if (!layout.caseSensitive) {
      e.presented = CapitalFirst(stored);
      // The text restores the small letter unless the word reads LORD or GOD.
      e.text = (e.presented == "LORD" || e.presented == "GOD") ? e.presented : stored;
    }
  }
}

// Turns ascending verse numbers into the bytes of one list. Packed, the verses 5, 7, 200 become 85
// 00, then 02 (a step of 2), then C8 01, because the step of 193 is too big for one byte. An empty
// list gives no bytes.
Bytes EncodeList(const std::vector<std::uint16_t>& verses, bool packed) {
  Bytes out;
  if (!packed) {
    for (std::uint16_t v : verses) PutU16(out, v);
    return out;
  }
  bool first = true;
  std::uint16_t previous = 0;
  for (std::uint16_t v : verses) {
    // A step stays below 128 so that its top bit is clear; a set top bit marks the first of the
    // two bytes of an absolute number. The first verse has nothing to step from, so it is written
    // as absolute.
    if (!first && v >= previous && v - previous < 128) {
      out += static_cast<char>(v - previous);
    } else {
      out += static_cast<char>(0x80 | (v & 0x7F));
      out += static_cast<char>(v >> 7);
    }
    previous = v;
    first = false;
  }
  return out;
}

// Chooses the form of one list; kMixed packs the entries with an odd dictionary index. Because a
// packed list opens with an absolute number, its first byte has the top bit set, and that bit
// tells the two forms apart. A plain list starting at verse 200 would set it too (200 & 0x80), so
// it is packed instead; one starting at 256 may stay plain.
bool PackedForm(ListForm form, std::size_t index, const std::vector<std::uint16_t>& verses) {
  bool packed = form == ListForm::kPacked || (form == ListForm::kMixed && index % 2 == 1);
  // A plain list must not start with a byte whose top bit is set.
  if (!packed && !verses.empty() && (verses[0] & 0x80)) packed = true;
  return packed;
}

// The longest item each part width may hold: one byte, 12 bits, or 32767 for the two-byte lengths,
// although 16 bits could hold more.
unsigned IncrementLimit(int partSize) { return partSize == 35 ? 255 : partSize == 51 ? 4095 : 32767; }

// One block part: base and 32 lengths, in the width the part size gives.
void PutBlockPart(Bytes& out, int partSize, std::uint32_t base, const std::vector<unsigned>& lengths) {
  // The part may be appended behind other bytes, as in XREFNDX.DAT, so its size is measured from
  // here and not from the start of the buffer.
  std::size_t start = out.size();
  PutU24(out, base);
  if (partSize == 35) {
    for (unsigned i = 0; i < 32; ++i) out += static_cast<char>(lengths[i]);
  } else if (partSize == 51) {
    for (unsigned j = 0; j < 16; ++j) {
      unsigned a = lengths[2 * j];
      unsigned b = lengths[2 * j + 1];
      // Packs two 12-bit lengths into three bytes: 300 (0x12C) and 1000 (0x3E8) become 2C 81 3E. A
      // length above 4095 would lose its high bits, so callers compare it with IncrementLimit
      // first.
      out += static_cast<char>(a & 0xFF);
      out += static_cast<char>(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
      out += static_cast<char>(b >> 4);
    }
  } else {
    for (unsigned i = 0; i < 32; ++i) PutU16(out, lengths[i]);
  }
  out.resize(start + partSize, '\0');
}

// A block index over items with the given offsets and lengths.
bool EncodeBlockIndex(Bytes& out, int entrySize, const std::vector<std::uint32_t>& offsets,
                      const std::vector<unsigned>& lengths, const char* what, std::string* error) {
  // Block 0 is the header, padded to a full entry so that block b starts at b times the entry
  // size. With no items the index consists of this header alone.
  out.clear();
  out += static_cast<char>(1);
  out += static_cast<char>(entrySize);
  out += '\0';
  out.resize(entrySize, '\0');
  unsigned limit = IncrementLimit(entrySize);
  // Each pass takes 32 items; with 33 items the second block holds one length and 31 zeros.
  for (std::size_t first = 0; first < offsets.size(); first += 32) {
    std::vector<unsigned> block(32, 0);
    for (std::size_t k = 0; k < 32 && first + k < offsets.size(); ++k) {
      if (lengths[first + k] > limit) {
        *error = std::string(what) + " item " + std::to_string(first + k + 1) + " is " +
                 std::to_string(lengths[first + k]) + " bytes; " + std::to_string(entrySize) +
                 "-byte entries hold lengths up to " + std::to_string(limit);
        return false;
      }
      block[k] = lengths[first + k];
    }
    // Just the offset of a block's first item is stored. The others follow by adding up the
    // lengths before them, so the items of a block must lie back to back in the data file.
    if (offsets[first] > 0xFFFFFF) {
      *error = std::string(what) + ": an offset does not fit three bytes";
      return false;
    }
    PutBlockPart(out, entrySize, offsets[first], block);
  }
  return true;
}

bool WriteBytes(const std::string& path, const Bytes& bytes, std::string* error) {
  platform::File file = platform::File::Create(path);
  // A failing Close counts as a failed write, so an error that shows up as late as that is still
  // reported.
  if (!file.IsOpen() || !file.Write(bytes.data(), bytes.size()) || !file.Close()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// A part is a three-byte base and 32 lengths of one, one and a half or two bytes: 3+32, 3+48 or
// 3+64.
bool UsablePart(int size) { return size == 35 || size == 51 || size == 67; }

}  // namespace

// Tokens of words are the dictionary index plus 257, so the result 0 cannot be mistaken for a word
// and means "not found". The filler is passed over. It is a linear search that expects the
// presented spelling.
std::uint16_t WrittenDatabase::TokenOf(const std::string& presented) const {
  for (std::size_t e = 0; e < dictionary.size(); ++e)
    if (!dictionary[e].filler && dictionary[e].presented == presented) return static_cast<std::uint16_t>(e + 257);
  return 0;
}

// Takes the word through the same Fold and Present steps as WriteDatabase, so "Abram" and "abram"
// find the same entry unless the layout is case-sensitive.
std::uint16_t WrittenDatabase::TokenOfTextWord(const std::string& word) const {
  VerseItem item = Word(word);
  WrittenEntry e;
  Present(Fold(item, layout).stored, layout, e);
  return TokenOf(e.presented);
}

// Tells in which parts of a verse (1-based) a token stands, where separator tokens divide the
// parts. Bit 0 is the part before the first separator, and the fourth part and those after it
// share bit 3: a token in the first and fifth parts gives 1 | 8 = 9. A verse out of range or a
// token that is absent gives 0.
std::uint8_t WrittenDatabase::PartMask(std::uint16_t token, std::uint16_t verse) const {
  if (verse == 0 || verse > verseTokens.size()) return 0;
  std::uint8_t mask = 0;
  unsigned part = 0;
  for (std::uint16_t t : verseTokens[verse - 1]) {
    if (t == kSeparatorToken) {
      ++part;
    } else if (t == token) {
      mask = static_cast<std::uint8_t>(mask | (1u << (part < 3 ? part : 3)));
    }
  }
  return mask;
}

// Computes the masks of PartMask for all tokens in one pass, special tokens included but the
// separator left out. Verses are visited in order, so the list of each token is ascending and
// names a verse once.
std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> WrittenDatabase::PartMaps() const {
  std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::uint8_t>>> maps;
  for (std::size_t v = 0; v < verseTokens.size(); ++v) {
    std::map<std::uint16_t, std::uint8_t> masks;
    unsigned part = 0;
    for (std::uint16_t t : verseTokens[v]) {
      if (t == kSeparatorToken) {
        ++part;
      } else {
        masks[t] = static_cast<std::uint8_t>(masks[t] | (1u << (part < 3 ? part : 3)));
      }
    }
    for (const auto& m : masks) maps[m.first].push_back({static_cast<std::uint16_t>(v + 1), m.second});
  }
  return maps;
}

bool WriteDatabase(const std::string& directory, const DatabaseSpec& spec, const Layout& layout,
                   WrittenDatabase* written, std::string* error) {
  std::string ignored;
  // Lets the code below assign to *error without testing for null each time.
  if (error == nullptr) error = &ignored;
  WrittenDatabase local;
  WrittenDatabase& w = written ? *written : local;
  // Earlier contents of the caller's object are discarded at once, and after a failure it may be
  // left partly filled.
  w = WrittenDatabase();
  w.layout = layout;
  bool fixed = layout.xrefndxEntrySize == 7;
  if (!UsablePart(layout.textndxEntrySize)) {
    *error = "TEXTNDX.DAT entries must be 35, 51 or 67 bytes";
    return false;
  }
  // An entry joins a 35-byte spelling part to a list part of 35, 51 or 67 bytes, hence 70, 86 or
  // 102.
  if (!fixed && !UsablePart(layout.xrefndxEntrySize - 35)) {
    *error = "XREFNDX.DAT entries must be 7, 70, 86 or 102 bytes";
    return false;
  }
  // A packed list keeps the verse number shifted right by 7 in a single byte: 32767 >> 7 is 255,
  // while 32768 would need 256.
  if (spec.verses.size() > 32767) {
    *error = "at most 32767 verses";
    return false;
  }
  // A zero in the layout selects 23900 as the first number token.
  w.firstNumberToken = layout.firstNumberToken == 0 ? 23900 : layout.firstNumberToken;

  // The dictionary, keyed by the presented spelling, sorted bytewise.
  std::map<std::string, std::string> storedByPresented;
  // Collects the stored spellings under the form readers see. Tokens are looked up by that form,
  // so two spellings sharing it are refused: with compressed spellings and case folding, "abram"
  // and an as-written "Abram" both read as "Abram". Adding the same spelling again changes
  // nothing.
  auto addWord = [&](const std::string& stored) {
    // The control byte leaves five bits for the length, so 31 is the most it can express.
    if (stored.size() > 31) {
      *error = "word '" + stored + "' is longer than 31 characters";
      return false;
    }
    WrittenEntry e;
    Present(stored, layout, e);
    auto found = storedByPresented.find(e.presented);
    if (found != storedByPresented.end() && found->second != stored) {
      *error = "spellings '" + found->second + "' and '" + stored + "' would both read as '" + e.presented + "'";
      return false;
    }
    storedByPresented[e.presented] = stored;
    return true;
  };
  for (const Verse& verse : spec.verses)
    for (const VerseItem& item : verse)
      if (item.kind == VerseItem::kWord && !addWord(Fold(item, layout).stored)) return false;
  // Extra words enter the dictionary without being in a verse; unless a verse also uses them,
  // their verse lists stay empty.
  for (const std::string& extra : spec.extraWords)
    if (!addWord(Fold(Word(extra), layout).stored)) return false;

  // The filler must come first: it occupies index 0 and token 257, which moves the first real word
  // to 258.
  if (fixed) {
    WrittenEntry filler;
    filler.filler = true;
    w.dictionary.push_back(filler);
  }
  std::map<std::string, std::uint16_t> tokenByPresented;
  for (const auto& entry : storedByPresented) {
    WrittenEntry e;
    Present(entry.second, layout, e);
    // The size is read before the entry is added, so it is the index the entry will have.
    // Iterating the map yields the spellings in order, hence the tokens ascend with them.
    tokenByPresented[e.presented] = static_cast<std::uint16_t>(w.dictionary.size() + 257);
    w.dictionary.push_back(e);
  }
  std::size_t entries = w.dictionary.size();
  // The two-byte token form stores the token shifted right by 7 in one byte, which reaches its end
  // at 32767.
  unsigned tokenLimit = layout.wideTokens ? 65535u : 32767u;
  // The highest word token is entries + 256 and must stay below the number tokens. With 23900 as
  // the first of those, at most 23643 entries fit. Token casts made above may have wrapped, but
  // then this test fails before they are used.
  if (entries + 256 >= w.firstNumberToken || entries + 256 > tokenLimit || entries > 0xFFFF) {
    *error = "too many words (" + std::to_string(entries) + ") for the token range";
    return false;
  }

  // Verse tokens and TEXT.DAT.
  Bytes text;
  std::vector<std::uint32_t> verseOffsets;
  std::vector<unsigned> verseLengths;
  for (const Verse& verse : spec.verses) {
    std::vector<std::uint16_t> tokens;
    for (const VerseItem& item : verse) {
      if (item.kind == VerseItem::kWord) {
        FoldedWord f = Fold(item, layout);
        WrittenEntry e;
        Present(f.stored, layout, e);
        if (f.capital) tokens.push_back(kCapitalToken);
        tokens.push_back(tokenByPresented[e.presented]);
      } else if (item.kind == VerseItem::kSpecial) {
        // Specials must stay below 128 so that they take one byte in TEXT.DAT and have a slot in
        // VERSION.DAT.
        if (item.value > 127) {
          *error = "special tokens are 0 to 127";
          return false;
        }
        tokens.push_back(item.value);
      } else {
        // Added as unsigned so that the sum cannot wrap at 16 bits before it is compared. With
        // narrow tokens and 23900 as the base, the largest number is 8867.
        unsigned t = w.firstNumberToken + item.value;
        if (t > tokenLimit) {
          *error = "number " + std::to_string(item.value) + " is beyond the token range";
          return false;
        }
        tokens.push_back(static_cast<std::uint16_t>(t));
        w.numberVerses[item.value];
      }
    }
    Bytes bytes;
    for (std::uint16_t t : tokens) {
      if (layout.wideTokens) {
        PutU16(bytes, t);
      } else if (t < 128) {
        bytes += static_cast<char>(t);
      } else {
        // Token 300 becomes AC 02: the low seven bits, 44, with the top bit set, then 300 >> 7.
        // The top bit tells a reader that a second byte follows.
        bytes += static_cast<char>(0x80 | (t & 0x7F));
        bytes += static_cast<char>(t >> 7);
      }
    }
    // The offset is taken before the bytes are appended, so verses lie back to back as the block
    // index requires.
    verseOffsets.push_back(static_cast<std::uint32_t>(text.size()));
    verseLengths.push_back(static_cast<unsigned>(bytes.size()));
    text += bytes;
    w.verseTokens.push_back(tokens);
    w.verseBytes.emplace_back(bytes.begin(), bytes.end());
  }
  Bytes textndx;
  if (!EncodeBlockIndex(textndx, layout.textndxEntrySize, verseOffsets, verseLengths, "verse", error)) return false;

  // Verse lists of the words and of the numbers.
  for (std::size_t v = 0; v < w.verseTokens.size(); ++v) {
    auto verse = static_cast<std::uint16_t>(v + 1);
    for (std::uint16_t t : w.verseTokens[v]) {
      // Word tokens run from 257 to 256 + entries. Specials lie below that range and get no verse
      // list.
      if (t >= 257 && t < 257 + entries && t < w.firstNumberToken) {
        std::vector<std::uint16_t>& list = w.dictionary[t - 257].verses;
        // A word may stand in a verse several times. Verses are handled in ascending order, so
        // comparing with the last number is enough to list each verse once.
        if (list.empty() || list.back() != verse) list.push_back(verse);
      } else if (t >= w.firstNumberToken) {
        std::vector<std::uint16_t>& list = w.numberVerses[static_cast<std::uint16_t>(t - w.firstNumberToken)];
        if (list.empty() || list.back() != verse) list.push_back(verse);
      }
    }
  }
  Bytes xref;
  std::uint32_t fixedListBase = 0;
  if (fixed) {
    // Entry 0's list offset is made of the header bytes: format, 7, 0.
    fixedListBase = (layout.compressedSpellings ? 2u : 1u) | (7u << 8);
    // The zeros put the first real list where entry 0's offset points: 1794 for compressed
    // spellings (2 | 7 << 8) or 1793 for whole ones. The filler has no verses, so its own list is
    // empty.
    xref.assign(fixedListBase, '\0');
  }
  for (std::size_t e = 0; e < entries; ++e) {
    WrittenEntry& entry = w.dictionary[e];
    entry.packed = PackedForm(layout.lists, e, entry.verses);
    Bytes list = EncodeList(entry.verses, entry.packed);
    // The length is kept in 16 bits below, so a longer list must be stopped before the cast.
    if (list.size() > 0xFFFF) {
      *error = "the verse list of '" + entry.presented + "' is too long";
      return false;
    }
    entry.xrefOffset = static_cast<std::uint32_t>(xref.size());
    entry.xrefLength = static_cast<std::uint16_t>(list.size());
    xref += list;
  }
  // Taken before the number lists are appended: the closing entry of the fixed layout needs the
  // end of the word lists, not the end of XREF.DAT.
  std::uint32_t wordListsEnd = static_cast<std::uint32_t>(xref.size());
  std::vector<std::uint32_t> numberOffsets;
  std::vector<unsigned> numberLengths;
  if (!w.numberVerses.empty()) {
    std::uint16_t last = w.numberVerses.rbegin()->first;
    // Items are found by position, so a number without verses still gets an item of length 0: with
    // just 3 and 5 in use, items 1, 2 and 4 are empty. The counter is wider than 16 bits because
    // one of 16 bits would wrap at 65535 and the loop would not end.
    for (unsigned d = 1; d <= last; ++d) {
      auto found = w.numberVerses.find(static_cast<std::uint16_t>(d));
      // Number lists are packed whatever list form the layout asks for.
      Bytes list = found == w.numberVerses.end() ? Bytes() : EncodeList(found->second, true);
      numberOffsets.push_back(static_cast<std::uint32_t>(xref.size()));
      numberLengths.push_back(static_cast<unsigned>(list.size()));
      xref += list;
    }
  }
  if (xref.size() > 0xFFFFFF) {
    *error = "XREF.DAT would exceed three-byte offsets";
    return false;
  }

  // Spellings and the dictionary index.
  Bytes tokens;
  Bytes xrefndx;
  int blockSize = 0;
  if (fixed) {
    int longest = 32;  // room for the filler entry's up to 31 characters
    for (const WrittenEntry& e : w.dictionary) longest = std::max<int>(longest, static_cast<int>(e.stored.size()));
    // Rounded up to an even size because the header stores half of it. Words are capped at 31
    // characters, so without a size from the layout this is 32.
    blockSize = layout.spellingBlockSize > 0 ? layout.spellingBlockSize : (longest + 1) / 2 * 2;
    unsigned count = static_cast<unsigned>(entries);
    xrefndx += static_cast<char>(layout.compressedSpellings ? 2 : 1);
    xrefndx += static_cast<char>(7);
    xrefndx += '\0';
    // Bytes 3-6: the word count and half the block size for compressed
    // spellings, and also entry 0's control byte and spelling offset.
    std::uint32_t reserved = 0;
    unsigned fillerLength = 0;
    if (layout.compressedSpellings) {
      PutU16(xrefndx, count);
      PutU16(xrefndx, static_cast<unsigned>(blockSize / 2));
      // Reads header bytes 4 to 6 as entry 0's three-byte spelling offset, and the low five bits
      // of byte 3 as its length. With 1000 entries and a block size of 32, the offset is 3 | 16 <<
      // 8 = 4099 and the length 1000 & 31 = 8.
      reserved = (count >> 8) | (static_cast<std::uint32_t>(blockSize / 2) << 8);
      fillerLength = count & 31;
    } else {
      PutU16(xrefndx, 0);
      PutU16(xrefndx, 0);
    }
    WrittenEntry& filler = w.dictionary[0];
    Present(std::string(fillerLength, '\x01'), layout, filler);
    filler.filler = true;
    filler.xrefOffset = fixedListBase;
    filler.tokensOffset = reserved;
    for (std::size_t e = 1; e < entries; ++e) {
      WrittenEntry& entry = w.dictionary[e];
      std::uint32_t at = static_cast<std::uint32_t>(tokens.size());
      // Keeps real spellings out of the 32 bytes at the filler's offset. With that offset at 4099,
      // a five-letter word due at 4096 would run into them, so it moves to 4131 and the gap is
      // filled with zeros.
      if (layout.compressedSpellings && at < reserved + 32 && at + entry.stored.size() > reserved) {
        at = reserved + 32;
        tokens.resize(at, '\0');
      }
      entry.tokensOffset = at;
      tokens += entry.stored;
      xrefndx.resize(7 * e, '\0');
      PutU24(xrefndx, entry.xrefOffset);
      // Spellings are not prefix-coded in this layout: the control byte is the full length, even
      // when the header says compressed.
      xrefndx += static_cast<char>(entry.stored.size());
      PutU24(xrefndx, at);
    }
    if (layout.compressedSpellings) {
      // A small dictionary may end before the filler's offset, so the data is extended first; the
      // fill that follows needs those bytes to exist.
      if (tokens.size() < reserved + 32) tokens.resize(reserved + 32, '\0');
      std::fill(tokens.begin() + reserved, tokens.begin() + reserved + fillerLength, '\x01');
    }
    xrefndx.resize(7 * entries, '\0');
    // Entries carry no list length, so the length is the distance to the next entry's offset. This
    // extra entry provides that for the last word; its control byte and spelling offset are zero.
    PutU24(xrefndx, wordListsEnd);
    xrefndx += std::string(4, '\0');
    if (tokens.size() > 0xFFFFFF) {
      *error = "TOKENS.DAT would exceed three-byte offsets";
      return false;
    }
  } else {
    int listPart = layout.xrefndxEntrySize - 35;
    unsigned limit = IncrementLimit(listPart);
    std::vector<Bytes> blockChars;
    std::vector<std::vector<unsigned>> controls;
    for (std::size_t first = 0; first < entries; first += 32) {
      Bytes chars;
      std::vector<unsigned> control(32, 0);
      for (std::size_t k = 0; k < 32 && first + k < entries; ++k) {
        const std::string& s = w.dictionary[first + k].stored;
        if (layout.compressedSpellings) {
          std::size_t keep = 0;
          // The first word of a block keeps no prefix, so each block can be decoded without the
          // one before it.
          if (k > 0) {
            const std::string& previous = w.dictionary[first + k - 1].stored;
            while (keep < 7 && keep < s.size() && keep < previous.size() && s[keep] == previous[keep]) ++keep;
          }
          // The prefix count has three bits, hence the limit of 7 above. "abram" after "abraham"
          // keeps "abra" and adds "m": control 4 << 5 | 1 = 0x81, and one character is stored.
          control[k] = static_cast<unsigned>((keep << 5) | (s.size() - keep));
          chars += s.substr(keep);
        } else {
          control[k] = static_cast<unsigned>(s.size());
          chars += s;
        }
      }
      blockChars.push_back(chars);
      controls.push_back(control);
      blockSize = std::max<int>(blockSize, static_cast<int>(chars.size()));
    }
    if (layout.compressedSpellings) {
      // Made even because the header stores half of it, and at least 2 so that this half is not
      // zero in an empty dictionary. A size given by the layout replaces the computed one before
      // the limit is tested.
      blockSize = std::max(2, (blockSize + 1) / 2 * 2);
      if (layout.spellingBlockSize > 0) blockSize = layout.spellingBlockSize;
      if (blockSize > 512) {
        *error = "a compressed spelling block needs " + std::to_string(blockSize) + " bytes; the most is 512";
        return false;
      }
    }
    xrefndx += static_cast<char>(layout.compressedSpellings ? 2 : 1);
    xrefndx += static_cast<char>(35);
    xrefndx += static_cast<char>(listPart);
    PutU16(xrefndx, layout.compressedSpellings ? static_cast<unsigned>(entries) : 0u);
    PutU16(xrefndx, layout.compressedSpellings ? static_cast<unsigned>(blockSize / 2) : 0u);
    xrefndx.resize(layout.xrefndxEntrySize, '\0');
    for (std::size_t b = 0; b < blockChars.size(); ++b) {
      std::size_t first = 32 * b;
      std::uint32_t base = static_cast<std::uint32_t>(tokens.size());
      std::uint32_t at = base;
      std::vector<unsigned> lengths(32, 0);
      for (std::size_t k = 0; k < 32 && first + k < entries; ++k) {
        WrittenEntry& entry = w.dictionary[first + k];
        // A compressed spelling depends on the words before it in its block, so its entry records
        // the start of the block. Whole spellings have an offset of their own, tracked in "at".
        entry.tokensOffset = layout.compressedSpellings ? base : at;
        at += static_cast<std::uint32_t>(entry.stored.size());
        // Lists of up to 65535 bytes passed the earlier test; the list part chosen by the layout
        // may hold far less, for instance 255 bytes at an entry size of 70.
        if (entry.xrefLength > limit) {
          *error = "the verse list of '" + entry.presented + "' is " + std::to_string(entry.xrefLength) +
                   " bytes; " + std::to_string(listPart) + "-byte list parts hold up to " + std::to_string(limit);
          return false;
        }
        lengths[k] = entry.xrefLength;
      }
      tokens += blockChars[b];
      if (base > 0xFFFFFF || w.dictionary[first].xrefOffset > 0xFFFFFF) {
        *error = "an offset does not fit three bytes";
        return false;
      }
      std::size_t start = xrefndx.size();
      PutU24(xrefndx, base);
      for (unsigned c : controls[b]) xrefndx += static_cast<char>(c);
      xrefndx.resize(start + 35, '\0');
      // The lists of a block were appended to XREF.DAT in dictionary order, so the first word's
      // offset and the 32 lengths locate them all. Unused places in the last block have length 0.
      PutBlockPart(xrefndx, listPart, w.dictionary[first].xrefOffset, lengths);
    }
  }

  Bytes xrefndxs;
  // These entries are 67 bytes whatever sizes the layout sets for the other indexes. Without
  // numbers in the text the file holds just its header.
  if (layout.withXrefndxs &&
      !EncodeBlockIndex(xrefndxs, 67, numberOffsets, numberLengths, "number list", error))
    return false;

  // VERSION.DAT.
  Bytes version(1427, '\0');
  version[1] = static_cast<char>(layout.textKind);
  version[3] = static_cast<char>(layout.numberTokensShown ? 1 : 0);
  version[5] = static_cast<char>(layout.wideTokens ? 1 : 0);
  version[6] = static_cast<char>(layout.caseSensitive ? 1 : 0);
  auto put16 = [&](std::size_t at, unsigned v) {
    version[at] = static_cast<char>(v & 0xFF);
    version[at + 1] = static_cast<char>(v >> 8);
  };
  // Stores the layout's own value: a zero stays zero here, although the tokens were then computed
  // from 23900.
  put16(7, layout.firstNumberToken);
  put16(9, static_cast<unsigned>(spec.verses.size()));
  // With no second section given, the start is one past the last verse.
  put16(11, layout.secondSectionStart ? layout.secondSectionStart : static_cast<unsigned>(spec.verses.size() + 1));
  put16(17, layout.firstPrintedToken);
  for (const auto& special : spec.specials) {
    if (special.first > 127 || special.second.text.size() > 9) {
      *error = "special token " + std::to_string(special.first) + ": tokens 0 to 127, texts up to 9 bytes";
      return false;
    }
    version[19 + special.first] = static_cast<char>(special.second.keepCase ? 1 : 0);
    // Flags take one byte per token from 19, and texts ten bytes per token from 147: a length and
    // up to nine characters. Token 127 has its flag at 146 and its text slot at 1417 to 1426, the
    // end of the file.
    std::size_t at = 147 + 10 * special.first;
    version[at] = static_cast<char>(special.second.text.size());
    std::memcpy(&version[at + 1], special.second.text.data(), special.second.text.size());
  }

  struct Output {
    const char* name;
    const Bytes* bytes;
  };
  Bytes id = layout.id + "\r\n";
  std::vector<Output> outputs = {{"TEXT.DAT", &text},       {"TEXTNDX.DAT", &textndx}, {"TOKENS.DAT", &tokens},
                                 {"XREF.DAT", &xref},       {"XREFNDX.DAT", &xrefndx}, {"VERSION.DAT", &version},
                                 {"ID.DAT", &id}};
  if (layout.withXrefndxs) outputs.push_back({"XREFNDXS.DAT", &xrefndxs});
  // Files are written after all encoding has succeeded, so a database refused above leaves the
  // directory untouched. A write that fails here leaves the files written before it in place.
  for (const Output& out : outputs) {
    std::string name = layout.lowerCaseNames ? Lower(out.name) : out.name;
    if (!WriteBytes(platform::JoinPath(directory, name), *out.bytes, error)) return false;
  }
  return true;
}

// Splits the text into verse items, adding a special token to the spec for each new punctuation
// mark. On failure the verse may be partly filled and the spec may already hold marks from this
// text.
bool ParseVerseText(const std::string& text, DatabaseSpec& spec, Verse* verse) {
  verse->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsLetter(c)) {
      // A word is a run of ASCII letters, so "God's" gives the word "God", a punctuation mark and
      // the word "s".
      std::size_t j = i;
      while (j < text.size() && IsLetter(text[j])) ++j;
      verse->push_back(Word(text.substr(i, j - i)));
      i = j;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '|') {
      verse->push_back(Special(kSeparatorToken));
      ++i;
    } else if (c == '^') {
      verse->push_back(Special(kAlternationToken));
      ++i;
    } else if (c == '~') {
      verse->push_back(Special(kPhaseToken));
      ++i;
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
               text.find('>', i) != std::string::npos) {
      // "<430>" becomes the number 430. A '<' without a digit after it, or without a later '>', is
      // treated as punctuation, but once taken as a number, other characters inside, as in
      // "<12a>", make the whole verse fail.
      std::size_t close = text.find('>', i);
      std::string digits = text.substr(i + 1, close - i - 1);
      // Five digits at most keep the conversion below within the range of long.
      if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
      long number = std::atol(digits.c_str());
      if (number > 0xFFFF) return false;  // no token holds it
      verse->push_back(Number(static_cast<std::uint16_t>(number)));
      i = close + 1;
    } else {
      // One character (a whole UTF-8 sequence) is one punctuation token.
      std::size_t j = i + 1;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      std::string mark = text.substr(i, j - i);
      std::uint16_t token = 0;
      for (const auto& special : spec.specials)
        if (special.first >= kFirstPunctuationToken && special.second.text == mark) token = special.first;
      if (token == 0) {
        // Takes the lowest free token from the first punctuation token up to 127. The choice is
        // kept in the spec, so later verses parsed with the same spec reuse it for the same mark.
        token = kFirstPunctuationToken;
        while (token < 128 && spec.specials.count(token)) ++token;
        if (token >= 128 || mark.size() > 9) return false;
        spec.specials[token] = SpecialTokenText{mark, false};
      }
      verse->push_back(Special(token));
      i = j;
    }
  }
  return true;
}

// Appends one verse per non-empty line. The first three fields are not read, so a verse's number
// is its position in the spec. On a bad line, the verses read before it stay in the spec.
bool ReadVerseTsv(const std::string& path, DatabaseSpec& spec, std::string* error) {
  std::string content;
  if (!platform::ReadWholeFile(path, content)) {
    *error = "cannot read " + path;
    return false;
  }
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    // The last line may lack a newline; start then moves past the end of the content and the loop
    // stops.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    // Counted before empty lines are skipped, so that error messages give the line's true place in
    // the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The text follows the third tab; the fields before it may be empty.
    std::size_t tab = std::string::npos;
    // Finds the third tab; if the line has fewer, tab ends as npos and the line is refused.
    // Further tabs belong to the text, where the parser treats them as blanks.
    for (int field = 0; field < 3; ++field) {
      tab = line.find('\t', tab == std::string::npos ? 0 : tab + 1);
      if (tab == std::string::npos) break;
    }
    if (tab == std::string::npos) {
      *error = path + ":" + std::to_string(lineNumber) + ": expected book, chapter, verse and text";
      return false;
    }
    Verse verse;
    if (!ParseVerseText(line.substr(tab + 1), spec, &verse)) {
      *error = path + ":" + std::to_string(lineNumber) + ": cannot encode the verse text";
      return false;
    }
    spec.verses.push_back(verse);
  }
  return true;
}

namespace {

const char kUsage[] =
    "usage: makedb [options] <verses.tsv> <directory>\n"
    "Builds an Online Bible database directory from a TSV of verses\n"
    "(book, chapter, verse, text). Options:\n"
    "  --textndx 35|51|67     TEXTNDX.DAT entry size (default 67)\n"
    "  --xrefndx 7|70|86|102  XREFNDX.DAT entry size (default 102)\n"
    "  --whole                spellings stored whole (default compressed)\n"
    "  --case-sensitive       no case folding\n"
    "  --lists plain|packed|mixed  verse list form (default packed)\n"
    "  --wide                 16-bit verse tokens\n"
    "  --text-kind N          text kind in VERSION.DAT (default 0)\n"
    "  --no-xrefndxs          leave out XREFNDXS.DAT\n"
    "  --lower-case-names     write lower-case file names\n"
    "  --id TEXT              ID.DAT text (default TEST-DB_1)\n";

// Accepts a whole number from 0 to 65535 and nothing after it. Text without digits leaves end at
// the start, and a value too large for long comes back as the largest long, so both are refused.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < 0 || v > 65535) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

// Messages go to out instead of a stream. Returns 0 on success or for help, 2 for wrong usage, and
// 1 when the directory, the input or the writing fails.
int MakeDbMain(int argc, char** argv, std::string& out) {
  Layout layout;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advances the loop's own index, so that the value is not read again as an option or a path.
    // Gives null when the option is the last argument.
    auto needValue = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    int value = 0;
    if (arg == "-h" || arg == "--help") {
      out += kUsage;
      return 0;
    } else if (arg == "--textndx" || arg == "--xrefndx" || arg == "--text-kind") {
      const char* v = needValue();
      if (v == nullptr || !ParseInt(v, &value)) {
        out += "makedb: " + arg + " needs a number\n";
        return 2;
      }
      // Any number up to 65535 passes here; WriteDatabase refuses the entry sizes it cannot
      // produce.
      if (arg == "--textndx") layout.textndxEntrySize = value;
      if (arg == "--xrefndx") layout.xrefndxEntrySize = value;
      if (arg == "--text-kind") layout.textKind = static_cast<std::uint8_t>(value);
    } else if (arg == "--whole") {
      layout.compressedSpellings = false;
    } else if (arg == "--case-sensitive") {
      layout.caseSensitive = true;
    } else if (arg == "--lists") {
      const char* v = needValue();
      // A missing value becomes an empty text, which matches none of the forms and ends in the
      // same error as a wrong one.
      std::string form = v ? v : "";
      if (form == "plain") layout.lists = ListForm::kPlain;
      else if (form == "packed") layout.lists = ListForm::kPacked;
      else if (form == "mixed") layout.lists = ListForm::kMixed;
      else {
        out += "makedb: --lists takes plain, packed or mixed\n";
        return 2;
      }
    } else if (arg == "--wide") {
      layout.wideTokens = true;
    } else if (arg == "--no-xrefndxs") {
      layout.withXrefndxs = false;
    } else if (arg == "--lower-case-names") {
      layout.lowerCaseNames = true;
    } else if (arg == "--id") {
      const char* v = needValue();
      if (v == nullptr) {
        out += "makedb: --id needs a text\n";
        return 2;
      }
      layout.id = v;
    } else if (!arg.empty() && arg[0] == '-') {
      out += "makedb: unknown option " + arg + "\n" + kUsage;
      return 2;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    out += kUsage;
    return 2;
  }
  std::string directory = platform::FindPath(positional[1]);
  // The directory must already exist, and this is tested before the verses are read.
  if (!platform::IsDirectory(directory)) {
    out += "makedb: " + positional[1] + " is not a directory\n";
    return 1;
  }
  DatabaseSpec spec;
  std::string error;
  if (!ReadVerseTsv(platform::FindPath(positional[0]), spec, &error)) {
    out += "makedb: " + error + "\n";
    return 1;
  }
  WrittenDatabase written;
  if (!WriteDatabase(directory, spec, layout, &written, &error)) {
    out += "makedb: " + error + "\n";
    return 1;
  }
  out += "makedb: wrote " + std::to_string(spec.verses.size()) + " verses and " +
         std::to_string(written.dictionary.size()) + " words to " + directory + "\n";
  return 0;
}

}  // namespace dbwriter

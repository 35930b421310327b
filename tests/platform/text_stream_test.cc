#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TempDir;

std::vector<std::string> Pieces(const std::string& bytes, std::size_t size) {
  TempDir dir;
  testsupport::WriteFile(dir / "t", bytes);
  platform::DosTextStream s = platform::DosTextStream::Open(dir / "t");
  std::vector<std::string> out;
  std::vector<char> buf(size);
  while (s.ReadLine(buf.data(), size) > 0) out.push_back(buf.data());
  return out;
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::size_t size;
  std::vector<std::string> pieces;
};

TEST(DosTextStreamTest, ReadsAsDosTextMode) {
  const std::vector<TextCase> cases = {
      {"crlf is one newline", "ab\r\ncd\r\n", 200, {"ab\n", "cd\n"}},
      {"lone cr stays", "a\rb\r\r\n", 200, {"a\rb\r\n"}},
      {"lf alone is a newline", "a\nb", 200, {"a\n", "b"}},
      {"ctrl-z ends the file", "a\r\n\x1a" "b\r\n", 200, {"a\n"}},
      {"long line in pieces", "abcdefg\r\n", 4, {"abc", "def", "g\n"}},
      {"newline as its own piece", "abc\r\nd", 4, {"abc", "\n", "d"}},
      {"cr lf split across pieces", "ab\r\n", 3, {"ab", "\n"}},
      {"eight-bit bytes pass", "\xe9\x82\r\n", 200, {"\xe9\x82\n"}},
      {"empty file", "", 200, {}},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Pieces(c.bytes, c.size), c.pieces) << c.name;
}

TEST(DosTextStreamTest, CrLfAcrossTheReadBufferBoundary) {
  TempDir dir;
  std::string bytes = std::string(15, 'x') + "\r\n" + "y";
  testsupport::WriteFile(dir / "t", bytes);
  platform::DosTextStream s(platform::File::Open(dir / "t", platform::OpenMode::ReadOnly), 16);
  char buf[64];
  ASSERT_GT(s.ReadLine(buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf), std::string(15, 'x') + "\n");
  ASSERT_GT(s.ReadLine(buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf), "y");
}

TEST(DosTextStreamTest, FirstRawByteIsSeenBeforeTranslation) {
  TempDir dir;
  testsupport::WriteFile(dir / "diet", "\x7f" "abc");
  platform::DosTextStream s = platform::DosTextStream::Open(dir / "diet");
  EXPECT_EQ(s.PeekRawFirstByte(), 0x7f);
  testsupport::WriteFile(dir / "empty", "");
  platform::DosTextStream e = platform::DosTextStream::Open(dir / "empty");
  EXPECT_EQ(e.PeekRawFirstByte(), -1);
  EXPECT_FALSE(platform::DosTextStream::Open(dir / "missing").IsOpen());
}

// The rules of DOS text mode, written out on the whole file at once: the
// text ends at the first Ctrl-Z, CR LF is one newline, and a piece holds at
// most size - 1 characters and ends after a newline.
std::vector<std::string> ReferencePieces(const std::string& bytes, std::size_t size) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::string translated;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    translated += text[i];
  }
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : translated) {
    piece += c;
    if (c == '\n' || piece.size() == size - 1) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// Random files of line ends, lone CRs and LFs, Ctrl-Z and NUL bytes, read
// through read buffers so small that every rule meets a refill, and pieces
// of every size.
TEST(DosTextStreamTest, RandomTextMatchesTheRulesAtEveryBufferSize) {
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\r', '\n', '\x1a', '\0', '\xe9'};
  std::uint32_t seed = 99;
  TempDir dir;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = (seed >> 16) % 90;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Ctrl-Z rarely, so that most files have text after the first lines.
      std::size_t pick = (seed >> 16) % (sizeof alphabet * 4);
      bytes += pick < sizeof alphabet ? alphabet[pick] : static_cast<char>('c' + pick % 20);
    }
    // Twenty opens a round: under wine a sample of the rounds.
    if (!testsupport::InSample(static_cast<std::size_t>(round))) continue;
    testsupport::WriteFile(dir / "t", bytes);
    for (std::size_t capacity : {1u, 2u, 3u, 7u, 64u}) {
      for (std::size_t size : {2u, 3u, 5u, 200u}) {
        platform::DosTextStream s(platform::File::Open(dir / "t", platform::OpenMode::ReadOnly), capacity);
        std::vector<std::string> pieces;
        std::vector<char> buf(size, '\x55');
        for (std::size_t got; (got = s.ReadLine(buf.data(), size)) > 0;) {
          ASSERT_EQ(buf[got], '\0');
          pieces.emplace_back(buf.data(), got);
        }
        ASSERT_EQ(pieces, ReferencePieces(bytes, size))
            << "round " << round << ", buffer " << capacity << ", piece size " << size;
        EXPECT_FALSE(s.Failed());
      }
    }
  }
}

}  // namespace

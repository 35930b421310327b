#include "platform/text_stream.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace

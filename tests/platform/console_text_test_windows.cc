// Text for a Windows console: valid UTF-8 as the characters it encodes,
// every other byte as the console's code page shows it.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows_text.h"

namespace {

TEST(ConsoleText, Utf8AsItStandsOtherBytesByTheCodePage) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned codePage;
    std::wstring shown;
  };
  const Case cases[] = {
      {"ASCII", "text 1", 437, L"text 1"},
      {"UTF-8 on code page 437", "\xC3\x89vangile \xE2\x80\x9Cquoted\xE2\x80\x9D", 437,
       L"\u00C9vangile \u201Cquoted\u201D"},
      {"a code-page byte alone", "\xB2\xB1", 437, L"\u2593\u2592"},
      {"a code-page byte between UTF-8", "\xE2\x96\x93\xB1\xC3\x89", 437, L"\u2593\u2592\u00C9"},
      {"Latin-1 text on code page 1252", "caf\xE9!", 1252, L"caf\u00E9!"},
      {"a cut sequence", "a\xE2\x96", 437, L"a\u0393\u00FB"},
      {"an overlong form", "\xC0\xAF", 1252, L"\u00C0\u00AF"},
      {"a surrogate", "\xED\xA0\x80", 1252, L"\u00ED\u00A0\u20AC"},
      {"four bytes", "\xF0\x9F\x93\x96", 437, L"\U0001F4D6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ConsoleWiden(c.bytes, c.codePage), c.shown);
  }
}

}  // namespace

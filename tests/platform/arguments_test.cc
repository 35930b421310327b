// The arguments every program reads the same way: the ways of asking for
// the usage, and on Windows an argument that a backslash before its closing
// quote has spoilt.
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(Arguments, HelpArguments) {
  struct Case {
    const char* arg;
    bool help;
  };
  const Case cases[] = {
      {"-h", true},    {"--help", true}, {"/?", kWindows}, {"-?", false},
      {"--helps", false}, {"/h", false},  {"?", false},     {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(platform::IsHelpArgument(c.arg), c.help);
  }
}

// "C:\Bible\KJV\" reaches the program as C:\Bible\KJV" (the backslash
// before the quote made it a character); followed by more arguments, they
// run into it.
TEST(Arguments, QuoteLeftInAnArgument) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // the argument the message names; "" for none
    const char* meant;
  };
  const Case cases[] = {
      {{"C:\\Bible\\KJV\""}, "C:\\Bible\\KJV\"", "C:\\Bible\\KJV"},
      {{"C:\\out", "C:\\Bible\\KJV\" D:\\vk 1"}, "C:\\Bible\\KJV\" D:\\vk 1", "C:\\Bible\\KJV"},
      // Both quotes kept, as a program that quotes arguments itself may
      // pass them.
      {{"\"C:\\Bible\\KJV\\\""}, "\"C:\\Bible\\KJV\\\"", "C:\\Bible\\KJV"},
      {{"C:\\Bible\\KJV", "D:\\vk\\", "1"}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string message = platform::ArgumentProblem("tallygen", c.args);
    if (!kWindows || std::string(c.named).empty()) {
      EXPECT_EQ(message, "");
      continue;
    }
    EXPECT_EQ(message.rfind("tallygen: the argument " + std::string(c.named) + " holds a quote", 0), 0u) << message;
    EXPECT_NE(message.find("Drop the trailing backslash: \"" + std::string(c.meant) + "\" in place of \"" +
                           std::string(c.meant) + "\\\""),
              std::string::npos)
        << message;
    EXPECT_EQ(message.back(), '\n');
  }
}

}  // namespace

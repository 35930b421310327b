// The built programs on a pseudo-terminal: keys read raw and without echo,
// the terminal restored on every way out, the cursor never left after text
// at the end, where a pipe gets exactly the program's bytes.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/pair_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_run.h"

namespace {

using testsupport::ProgramPath;
using testsupport::TempDir;
using testsupport::TerminalRun;
using testsupport::TerminalRunOptions;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Tail(const std::string& s, std::size_t n = 60) { return s.substr(s.size() > n ? s.size() - n : 0); }

std::size_t Occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

#define START_OR_SKIP(run) \
  do {                     \
    if (!(run).Started()) GTEST_SKIP() << "no pseudo-terminal on this system"; \
  } while (false)

// The settings that matter for a user's shell, compared before and after.
void ExpectSameSettings(const struct termios& before, const struct termios& after) {
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

constexpr char kWarningEnd[] = "<Any Other Key> Exits NOTEPACK.\r\n";

// What the terminal showed after notepack's warning.
std::string AfterWarning(const std::string& screen) {
  std::size_t at = screen.find(kWarningEnd);
  return at == std::string::npos ? std::string("(no warning)") : screen.substr(at + sizeof kWarningEnd - 1);
}

// The key at the warning is read raw (it needs no Enter) and not echoed; the
// terminal is as it was when the program ends.
TEST(TerminalTest, KeyIsReadRawWithoutEchoAndTheTerminalRestored) {
  struct Case {
    const char* key;
    int status;
    const char* shownNext;
  } cases[] = {
      {"x", 3, "NOTEPACK TERMINATED\r\n"},
      {"\x1b", 3, "NOTEPACK TERMINATED\r\n"},
      {"\r", 0, "COMMENT.VKC was not found.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key ") + std::to_string(c.key[0]));
    TempDir dir;
    TerminalRunOptions options;
    options.workingDir = dir.Path();
    TerminalRun run(ProgramPath("notepack"), {}, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
    run.Type(c.key);
    EXPECT_EQ(run.Wait(), c.status);
    EXPECT_EQ(Occurrences(run.Screen(), "WARNING!"), 1u) << "a prompt is shown once on a terminal";
    const std::string after = AfterWarning(run.Screen());
    EXPECT_EQ(after.substr(0, std::string(c.shownNext).size()), c.shownNext) << "the key was echoed: " << after;
    if (c.status == 0) {
      EXPECT_TRUE(EndsWith(after, "Finished OK!\r\n")) << Tail(after);
    } else {
      EXPECT_EQ(after, c.shownNext);
    }
    ExpectSameSettings(run.Initial(), run.Settings());
  }
}

// A termination signal while the key is awaited restores the terminal.
TEST(TerminalTest, SignalWhileWaitingForAKeyRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    TerminalRunOptions options;
    options.workingDir = dir.Path();
    TerminalRun run(ProgramPath("notepack"), {}, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
    run.Signal(sig);
    run.Wait();
    EXPECT_EQ(run.TerminatingSignal(), sig);
    ExpectSameSettings(run.Initial(), run.Settings());
  }
}

// A directory with a database made by olbmake in DB/, and DB.WDS already
// there, so that tallygen asks before it replaces it.
class DatabaseDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(dir_ / "verses.tsv", "Gen\t1\t1\tIn the beginning.\nJohn\t11\t35\tJesus wept.\n");
    testsupport::MakeDirectories(dir_ / "DB");
    testsupport::ProgramResult made = testsupport::RunProgram(ProgramPath("olbmake"), {dir_ / "verses.tsv", dir_ / "DB"});
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    testsupport::WriteFile(dir_ / "DB/DB.WDS", "an older word file");
    testsupport::MakeDirectories(dir_ / "FRESH");
    made = testsupport::RunProgram(ProgramPath("olbmake"), {dir_ / "verses.tsv", dir_ / "FRESH"});
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
  }
  TempDir dir_;
};

// Programs whose last words have no line end: the terminal gets one, a pipe
// gets the bytes as they are.
TEST_F(DatabaseDirTest, ClosingLineEndOnATerminalOnly) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* key;  // typed at the prompt, or nullptr
    const char* last;
  } cases[] = {
      {"modconv", {}, nullptr, "Program Terminated."},
      {"tallygen", {dir_ / "DB"}, "\x1b", "Program Terminated."},
      {"tallygen", {dir_ / "FRESH"}, nullptr, "\b"},  // a whole build, its counter last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.last);
    // The build's outputs are made anew by each run.
    auto removeOutputs = [&] {
      ::unlink((dir_ / "FRESH/FRESH.WDS").c_str());
      ::unlink((dir_ / "FRESH/FRESH.XRF").c_str());
    };
    removeOutputs();
    TerminalRun run(ProgramPath(c.program), c.args);
    START_OR_SKIP(run);
    if (c.key != nullptr) {
      ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
      run.Type(c.key);
    }
    run.Wait();
    EXPECT_TRUE(EndsWith(run.Screen(), std::string(c.last) + "\r\n")) << Tail(run.Screen());
    EXPECT_LE(Occurrences(run.Screen(), "already exists!"), 1u) << "a prompt is shown once on a terminal";

    removeOutputs();
    testsupport::ProgramResult piped =
        testsupport::RunProgram(ProgramPath(c.program), c.args, "", c.key != nullptr ? c.key : "");
    EXPECT_TRUE(EndsWith(piped.output, c.last)) << Tail(piped.output);
    EXPECT_FALSE(EndsWith(piped.output, "\n")) << "no line end added on a pipe";
  }
}

// With standard output redirected, a prompt that waits for a key from the
// terminal is shown on standard error too; the rest goes to the output only.
TEST_F(DatabaseDirTest, PromptReachesTheTerminalWhenOutputIsRedirected) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* prompt;
    const char* key;
    const char* afterKey;
  } cases[] = {
      {"notepack", {}, "Press <Enter> to continue.", "x", "NOTEPACK TERMINATED"},
      {"tallygen", {dir_ / "DB"}, "DB.WDS already exists!", "\x1b", "Program Terminated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TerminalRunOptions options;
    options.workingDir = dir_.Path();
    options.outputToPipe = true;
    TerminalRun run(ProgramPath(c.program), c.args, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    EXPECT_TRUE(run.WaitForScreen(c.prompt)) << run.Screen();
    run.Type(c.key);
    run.Wait();
    EXPECT_EQ(Occurrences(run.Piped(), c.prompt), 1u) << run.Piped();
    EXPECT_NE(run.Piped().find(c.afterKey), std::string::npos) << Tail(run.Piped());
    EXPECT_EQ(run.Screen().find(c.afterKey), std::string::npos) << run.Screen();
    EXPECT_EQ(run.Screen().find("Copyright"), std::string::npos) << "only the prompt goes to the terminal";
  }
}

// Standard output and standard error sent to one file or pipe (2>&1) get
// each prompt once: the copy for the terminal would land beside the first.
TEST_F(DatabaseDirTest, PromptIsWrittenOnceWhenErrorGoesWithOutput) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* prompt;
    const char* key;
  } cases[] = {
      {"notepack", {}, "Press <Enter> to continue.", "x"},
      {"tallygen", {dir_ / "DB"}, "DB.WDS already exists!", "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TerminalRunOptions options;
    options.workingDir = dir_.Path();
    options.outputToPipe = true;
    options.errorWithOutput = true;
    TerminalRun run(ProgramPath(c.program), c.args, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    run.Type(c.key);
    run.Wait();
    EXPECT_EQ(Occurrences(run.Piped(), c.prompt), 1u) << run.Piped();
    EXPECT_EQ(run.Screen().find(c.prompt), std::string::npos) << run.Screen();
  }
}

// A pair of a few records, marked as modified, for a short run with a bar.
void WriteSmallModifiedPair(const std::string& dir) {
  std::vector<testsupport::TextRecord> records;
  for (int key = 0; key < 14; ++key) records.push_back({key, "verse"});
  testsupport::PairFiles pair = testsupport::ConvertedPair(testsupport::PairKind::VerseKeyed, records);
  testsupport::SetEntry(pair.index, 31103, 0);
  testsupport::WritePairFiles(dir, "TSK.NDX", "TSK.DAT", pair);
}

// The bar's shades follow the locale that decides the character set: the
// first of LC_ALL, LC_CTYPE and LANG that is set.
TEST(TerminalTest, ShadesFollowTheLocale) {
  struct Case {
    std::vector<std::string> environment;
    bool utf8;
  } cases[] = {
      {{"LC_ALL=C"}, false},
      {{"LC_ALL=en_US.utf8"}, true},
      {{"LC_ALL", "LC_CTYPE", "LANG=de_DE.UTF-8"}, true},
      {{"LC_ALL", "LC_CTYPE=POSIX", "LANG=de_DE.UTF-8"}, false},
      {{"LC_ALL", "LC_CTYPE", "LANG"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back());
    TempDir dir;
    WriteSmallModifiedPair(dir.Path());
    TerminalRunOptions options;
    options.workingDir = dir.Path();
    options.environment = c.environment;
    TerminalRun run(ProgramPath("notepack"), {}, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    run.Type("\r");
    EXPECT_EQ(run.Wait(), 0);
    const std::string& screen = run.Screen();
    EXPECT_EQ(screen.find('\xB2'), std::string::npos) << "no code-page bytes on a terminal";
    EXPECT_EQ(screen.find('\xB1'), std::string::npos);
    const std::string firstShade = c.utf8 ? "\xE2\x96\x93" : "#";
    EXPECT_NE(screen.find("Please wait...\r\n" + firstShade), std::string::npos) << Tail(screen, 200);
    EXPECT_EQ(screen.find("\xE2\x96\x92") != std::string::npos, c.utf8) << "medium shade";
    EXPECT_EQ(screen.find("#-") != std::string::npos || screen.find("\b-") != std::string::npos, !c.utf8)
        << "medium shade";
  }
}

// A run stopped by a signal while its cursor stands after text (here the
// progress bar) ends that line too.
TEST(TerminalTest, SignalEndsTheLineAfterTheBar) {
  TempDir dir;
  std::vector<testsupport::TextRecord> records;
  for (int key = 0; key < 31000; ++key) records.push_back({key, std::string(1000, static_cast<char>('a' + key % 26))});
  testsupport::PairFiles pair = testsupport::ConvertedPair(testsupport::PairKind::VerseKeyed, records);
  testsupport::SetEntry(pair.index, 31103, 0);  // marked as modified
  // The program is stopped as soon as its bar shows; on a fast machine it
  // may have finished the pair by then, so it gets a few tries.
  bool stoppedInTime = false;
  for (int attempt = 0; attempt < 5 && !stoppedInTime; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
    testsupport::WritePairFiles(dir.Path(), "TSK.NDX", "TSK.DAT", pair);
    TerminalRunOptions options;
    options.workingDir = dir.Path();
    TerminalRun run(ProgramPath("notepack"), {}, options);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    run.Type("\r");
    ASSERT_TRUE(run.WaitForScreen("Processing Text. Please wait...\r\n"));
    const std::size_t barStart = run.Screen().find("Processing Text. Please wait...\r\n") + 33;
    ASSERT_TRUE(run.WaitForScreenBeyond(barStart));
    run.Signal(SIGSTOP);
    run.ReadUntilQuiet(200);
    const std::string stopped = run.Screen();
    if (stopped.find("OK!") != std::string::npos) continue;  // ended before it could be stopped
    stoppedInTime = true;
    ASSERT_NE(stopped.back(), '\n');
    run.Signal(SIGTERM);
    run.Signal(SIGCONT);
    run.Wait();
    EXPECT_EQ(run.TerminatingSignal(), SIGTERM);
    EXPECT_EQ(run.Screen(), stopped + "\r\n");
    EXPECT_FALSE(testsupport::FileExists(dir / "TEMP.VKI"));
  }
  EXPECT_TRUE(stoppedInTime) << "every run ended before it could be stopped";
}

}  // namespace

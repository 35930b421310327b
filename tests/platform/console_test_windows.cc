// The built programs on a Windows console: a key read raw (no line input,
// no echo), one key per prompt, the console's input mode restored on every
// way out, the shades shown as shades where a pipe gets the code-page bytes,
// and a console control event that removes the run's temporary files.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/console_run.h"
#include "tests/support/pair_writer.h"
#include "tests/support/run_program.h"
#include "tests/support/system_facilities.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ConsoleKey;
using testsupport::ConsoleRun;
using testsupport::ConsoleRunOptions;
using testsupport::Facility;
using testsupport::ProgramPath;
using testsupport::TempDir;

constexpr std::uint32_t kInterrupted = testsupport::kControlEventStatus;
constexpr char kBarStart[] = "Processing Text. Please wait...\n";
constexpr char kDarkShade[] = "\xE2\x96\x93";    // U+2593
constexpr char kMediumShade[] = "\xE2\x96\x92";  // U+2592

ConsoleKey Key(WORD virtualKey, char16_t character, DWORD controlState = 0) {
  ConsoleKey key;
  key.virtualKey = virtualKey;
  key.character = character;
  key.controlState = controlState;
  return key;
}

const ConsoleKey kEnter = Key(VK_RETURN, u'\r');
const ConsoleKey kEscape = Key(VK_ESCAPE, 0);  // as some consoles report it: no character
const ConsoleKey kControlC = Key('C', 3, LEFT_CTRL_PRESSED);

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Tail(const std::string& s, std::size_t n = 200) { return s.substr(s.size() > n ? s.size() - n : 0); }

std::size_t Occurrences(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

#define START_OR_FAIL(run) ASSERT_TRUE((run).Started()) << (run).WhyNotStarted()

constexpr char kWarningEnd[] = "<Any Other Key> Exits NOTEPACK.\n";

// What the console showed after notepack's warning.
std::string AfterWarning(const std::string& screen) {
  std::size_t at = screen.find(kWarningEnd);
  return at == std::string::npos ? std::string("(no warning)") : screen.substr(at + sizeof kWarningEnd - 1);
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { VP_REQUIRE_FACILITY(Facility::kConsoles); }
};

// The key at the warning is read raw (it needs no Enter) and not echoed; a
// key without a character is a key, a modifier alone is none; the console's
// mode is as it was when the program ends. (tallygen's prompt tells Esc from
// other keys: see the tests below.)
TEST_F(ConsoleTest, KeyIsReadRawWithoutEchoAndTheModeRestored) {
  struct Case {
    const char* name;
    std::vector<ConsoleKey> keys;
    std::uint32_t status;
    const char* shownNext;
  } cases[] = {
      {"x", {testsupport::CharacterKey('x')}, 3, "NOTEPACK TERMINATED\n"},
      {"Esc without a character", {kEscape}, 3, "NOTEPACK TERMINATED\n"},
      {"Esc with its character", {Key(VK_ESCAPE, 27)}, 3, "NOTEPACK TERMINATED\n"},
      {"an arrow, which has no character", {Key(VK_LEFT, 0)}, 3, "NOTEPACK TERMINATED\n"},
      {"Enter", {kEnter}, 0, "COMMENT.VKC was not found.\n"},
      {"Shift, then Enter", {Key(VK_SHIFT, 0, SHIFT_PRESSED), kEnter}, 0, "COMMENT.VKC was not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ConsoleRunOptions options;
    options.workingDir = dir.Path();
    ConsoleRun run(ProgramPath("notepack"), {}, options);
    START_OR_FAIL(run);
    ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
    EXPECT_NE(run.InputMode() & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl-C must stay a control event";
    run.Press(c.keys);
    EXPECT_EQ(run.Wait(), c.status);
    const std::string screen = run.Screen();
    EXPECT_EQ(Occurrences(screen, "WARNING!"), 1u) << "a prompt is shown once on a console";
    const std::string after = AfterWarning(screen);
    EXPECT_EQ(after.substr(0, std::string(c.shownNext).size()), c.shownNext) << "the key was echoed: " << after;
    if (c.status == 0) {
      EXPECT_TRUE(EndsWith(after, "Finished OK!\n")) << Tail(after);
    } else {
      EXPECT_EQ(after, c.shownNext);
    }
    EXPECT_EQ(run.InputMode(), run.InitialInputMode());
  }
}

// A directory with a database made by olbmake in DB/, with DB.WDS and DB.XRF
// already there, so that tallygen asks before it replaces each.
class ConsoleDatabaseTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    if (IsSkipped()) return;
    testsupport::WriteFile(dir_ / "verses.tsv", "Gen\t1\t1\tIn the beginning.\nJohn\t11\t35\tJesus wept.\n");
    testsupport::MakeDirectories(dir_ / "DB");
    testsupport::ProgramResult made = testsupport::RunProgram(ProgramPath("olbmake"), {dir_ / "verses.tsv", dir_ / "DB"});
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    testsupport::WriteFile(dir_ / "DB/DB.WDS", "an older word file");
    testsupport::WriteFile(dir_ / "DB/DB.XRF", "an older verse-map file");
  }
  TempDir dir_;
};

// Two keys typed at once answer one prompt: the second key, and the
// releases, do not answer the next one.
TEST_F(ConsoleDatabaseTest, OneKeyAnswersOnePrompt) {
  ConsoleRun run(ProgramPath("tallygen"), {dir_ / "DB"});
  START_OR_FAIL(run);
  ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
  ASSERT_TRUE(run.WaitForScreen("DB.WDS already exists!")) << Tail(run.Screen());
  run.Press({testsupport::CharacterKey('x'), testsupport::CharacterKey('y')});
  ASSERT_TRUE(run.WaitForScreen("DB.XRF already exists!")) << Tail(run.Screen());
  ASSERT_TRUE(run.WaitForRawKeyRead()) << "the second prompt was answered by the first prompt's keys: "
                                       << Tail(run.Screen());
  run.Press({kEscape});
  EXPECT_EQ(run.Wait(), 1u);
  const std::string screen = run.Screen();
  EXPECT_TRUE(EndsWith(screen, "Press <Any Key> to DELETE and re-create. Press <Esc> to abort.\nProgram Terminated.\n"))
      << Tail(screen);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "DB/DB.WDS"), "an older word file") << "Esc at the second prompt keeps both";
  EXPECT_EQ(testsupport::ReadFile(dir_ / "DB/DB.XRF"), "an older verse-map file");
  EXPECT_EQ(screen.find("xy"), std::string::npos) << "the keys were echoed";
  EXPECT_EQ(run.InputMode(), run.InitialInputMode());
}

// Programs whose last words have no line end: the console gets one (the
// cursor stands at the start of a row), a pipe gets the bytes as they are.
// Esc is known by its key code, with or without its character.
TEST_F(ConsoleDatabaseTest, ClosingLineEndOnTheConsoleOnly) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::vector<ConsoleKey> keys;  // pressed at the prompt, if any
  } cases[] = {
      {"modconv, usage", "modconv", {}, {}},
      {"tallygen, Esc without a character", "tallygen", {dir_ / "DB"}, {kEscape}},
      {"tallygen, Esc with its character", "tallygen", {dir_ / "DB"}, {Key(VK_ESCAPE, 27)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun run(ProgramPath(c.program), c.args);
    START_OR_FAIL(run);
    if (!c.keys.empty()) {
      ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
      run.Press(c.keys);
    }
    run.Wait();
    EXPECT_TRUE(EndsWith(run.Screen(), "Program Terminated.\n")) << Tail(run.Screen());
    EXPECT_TRUE(run.CursorAtRowStart()) << "the cursor was left after the text";
    EXPECT_EQ(testsupport::ReadFile(dir_ / "DB/DB.WDS"), "an older word file");

    testsupport::ProgramResult piped =
        testsupport::RunProgram(ProgramPath(c.program), c.args, "", c.keys.empty() ? "" : "\x1b");
    EXPECT_TRUE(EndsWith(piped.output, "Program Terminated.")) << Tail(piped.output);
  }
}

// With standard output sent to a pipe, a prompt that waits for a key from
// the console is shown on the console too; the rest goes to the pipe only.
TEST_F(ConsoleDatabaseTest, PromptReachesTheConsoleWhenOutputIsRedirected) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* prompt;
    ConsoleKey key;
    const char* afterKey;
  } cases[] = {
      {"notepack", {}, "Press <Enter> to continue.", testsupport::CharacterKey('x'), "NOTEPACK TERMINATED"},
      {"tallygen", {dir_ / "DB"}, "DB.WDS already exists!", kEscape, "Program Terminated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ConsoleRunOptions options;
    options.workingDir = dir_.Path();
    options.outputToPipe = true;
    ConsoleRun run(ProgramPath(c.program), c.args, options);
    START_OR_FAIL(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    EXPECT_TRUE(run.WaitForScreen(c.prompt)) << run.Screen();
    run.Press({c.key});
    run.Wait();
    EXPECT_EQ(Occurrences(run.Piped(), c.prompt), 1u) << run.Piped();
    EXPECT_NE(run.Piped().find(c.afterKey), std::string::npos) << Tail(run.Piped());
    EXPECT_EQ(run.Screen().find(c.afterKey), std::string::npos) << run.Screen();
    EXPECT_EQ(run.Screen().find("Copyright"), std::string::npos) << "only the prompt goes to the console";
  }
}

// Standard output and standard error sent to one pipe (2>&1) get each
// prompt once: the copy for the console would land beside the first.
TEST_F(ConsoleDatabaseTest, PromptIsWrittenOnceWhenErrorGoesWithOutput) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* prompt;
    ConsoleKey key;
  } cases[] = {
      {"notepack", {}, "Press <Enter> to continue.", testsupport::CharacterKey('x')},
      {"tallygen", {dir_ / "DB"}, "DB.WDS already exists!", kEscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ConsoleRunOptions options;
    options.workingDir = dir_.Path();
    options.outputToPipe = true;
    options.errorWithOutput = true;
    ConsoleRun run(ProgramPath(c.program), c.args, options);
    START_OR_FAIL(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    run.Press({c.key});
    run.Wait();
    EXPECT_EQ(Occurrences(run.Piped(), c.prompt), 1u) << run.Piped();
    EXPECT_EQ(run.Screen().find(c.prompt), std::string::npos) << run.Screen();
  }
}

// A control event while the key is awaited ends the run through the
// clean-up (a non-zero status) with the console's mode restored. Ctrl-C
// typed at the prompt is such an event, not a key.
TEST_F(ConsoleTest, ControlCWhileWaitingForAKeyRestoresTheMode) {
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl-C typed" : "Ctrl-C sent to the console");
    TempDir dir;
    ConsoleRunOptions options;
    options.workingDir = dir.Path();
    ConsoleRun run(ProgramPath("notepack"), {}, options);
    START_OR_FAIL(run);
    ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
    if (typed) {
      run.Press({kControlC});
    } else {
      ASSERT_TRUE(run.SendControlC());
    }
    EXPECT_EQ(run.Wait(), kInterrupted);
    EXPECT_EQ(run.InputMode(), run.InitialInputMode());
    EXPECT_EQ(run.Screen().find("NOTEPACK TERMINATED"), std::string::npos) << "Ctrl-C was taken as a key";
  }
}

TEST_F(ConsoleTest, ControlBreakWhileWaitingForAKeyRestoresTheMode) {
  VP_REQUIRE_FACILITY(Facility::kConsoleBreak);
  TempDir dir;
  ConsoleRunOptions options;
  options.workingDir = dir.Path();
  ConsoleRun run(ProgramPath("notepack"), {}, options);
  START_OR_FAIL(run);
  ASSERT_TRUE(run.WaitForRawKeyRead()) << Tail(run.Screen());
  ASSERT_TRUE(run.SendControlBreak());
  EXPECT_EQ(run.Wait(), kInterrupted);
  EXPECT_EQ(run.InputMode(), run.InitialInputMode());
}

// A pair of many records, marked as modified, for a run with a long bar.
testsupport::PairFiles LargeModifiedPair() {
  std::vector<testsupport::TextRecord> records;
  for (int key = 0; key < 31000; ++key) records.push_back({key, std::string(2000, static_cast<char>('a' + key % 26))});
  testsupport::PairFiles pair = testsupport::ConvertedPair(testsupport::PairKind::VerseKeyed, records);
  testsupport::SetEntry(pair.index, 31103, 0);
  return pair;
}

// The bar as the console shows it.
std::string Bar(const std::string& screen) {
  std::size_t at = screen.find(kBarStart);
  return at == std::string::npos ? std::string() : screen.substr(at + sizeof kBarStart - 1);
}

bool HasBothShades(const std::string& bar) {
  return bar.find(kDarkShade) != std::string::npos && bar.find(kMediumShade) != std::string::npos;
}

// The bar shows both shades as shades on the console; Ctrl-C in the middle
// of it removes the run's temporary files, leaves the pair as it was, ends
// the bar's line and gives a non-zero status.
TEST_F(ConsoleTest, ControlCDuringTheBarRemovesTheTemporaryFiles) {
  const testsupport::PairFiles pair = LargeModifiedPair();
  // The event is sent as soon as the bar shows both shades (its second run
  // is over the first); on a fast machine the pair may be done by then, so
  // it gets a few tries.
  bool stoppedInTime = false;
  for (int attempt = 0; attempt < 5 && !stoppedInTime; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
    TempDir dir;
    testsupport::WritePairFiles(dir.Path(), "TSK.NDX", "TSK.DAT", pair);
    ConsoleRunOptions options;
    options.workingDir = dir.Path();
    ConsoleRun run(ProgramPath("notepack"), {}, options);
    START_OR_FAIL(run);
    ASSERT_TRUE(run.WaitForRawKeyRead());
    run.Press({kEnter});
    // Sleeps of 1 ms, for at least 10 s.
    std::string bar;
    for (int wait = 0; wait < 10000 && run.Running() && !HasBothShades(bar = Bar(run.Screen())); ++wait) ::Sleep(1);
    ASSERT_TRUE(run.SendControlC());
    const std::uint32_t status = run.Wait();
    const std::string screen = run.Screen();
    if (screen.find("OK!") != std::string::npos) continue;  // ended before the event came
    stoppedInTime = true;
    EXPECT_EQ(status, kInterrupted);
    EXPECT_TRUE(HasBothShades(bar)) << bar;
    // The bar stays, and the handler's line end is the last thing shown: the
    // program's thread wrote nothing after it (no more of the bar, no message
    // about its vanished temporary file).
    const std::string shown = Bar(screen);
    EXPECT_NE(shown.find(kMediumShade), std::string::npos) << shown;
    EXPECT_TRUE(EndsWith(shown, "\n")) << "the bar's line was not ended: " << shown;
    EXPECT_EQ(shown.find_first_not_of("\xE2\x96\x93\x92\n"), std::string::npos) << shown;
    EXPECT_TRUE(run.CursorAtRowStart());
    EXPECT_FALSE(testsupport::FileExists(dir / "TEMP.VKI"));
    EXPECT_FALSE(testsupport::FileExists(dir / "TEMP.VKX"));
    // The pair has no dead records, so its data file is the same after a
    // compaction; its index is the old, marked one unless the run got past
    // renaming the new one into place.
    EXPECT_EQ(testsupport::ReadFile(dir / "TSK.DAT"), pair.data);
    const std::string index = testsupport::ReadFile(dir / "TSK.NDX");
    if (index != pair.index) {
      EXPECT_EQ(testsupport::EntryAt(index, 31103), 0xFFFFFFFFu) << "a half-made index";
    }
  }
  EXPECT_TRUE(stoppedInTime) << "every run ended before the event came";
}

// olbmake's messages on a console of code page 437 read as they were written
// (a path with an É), on standard output and on standard error; a pipe gets
// the UTF-8 bytes.
TEST_F(ConsoleTest, OlbmakeTextReadsRightOnACodePage437Console) {
  TempDir dir;
  testsupport::WriteFile(dir / "verses.tsv", "Gen\t1\t1\tIn the beginning.\n");
  const std::string missing = dir / "\xC3\x89vangile-absent";
  const std::string database = dir / "\xC3\x89vangile";
  testsupport::MakeDirectories(database);
  struct Case {
    const char* name;
    std::string target;
    bool outputToPipe;
    const char* shown;  // the message that names the directory
  } cases[] = {
      {"an error on standard error", missing, false, "olbmake: the directory "},
      {"the result on standard output", database, false, "olbmake: wrote 31102 verses and "},
      {"the result on a pipe", database, true, "olbmake: wrote 31102 verses and "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRunOptions options;
    options.codePage = 437;
    options.outputToPipe = c.outputToPipe;
    ConsoleRun run(ProgramPath("olbmake"), {dir / "verses.tsv", c.target}, options);
    START_OR_FAIL(run);
    run.Wait();
    const std::string shown = c.outputToPipe ? run.Piped() : run.Screen();
    const std::size_t at = shown.find(c.shown);
    ASSERT_NE(at, std::string::npos) << Tail(shown);
    EXPECT_NE(shown.find("\xC3\x89vangile", at), std::string::npos) << Tail(shown);
  }
}

// olbquery's and pairview's text on a console of code page 437 reads as it
// was written: a directory with an É, the curly quotes of a verse and of a
// record; a pipe gets the UTF-8 bytes.
TEST_F(ConsoleTest, ReadersTextReadsRightOnACodePage437Console) {
  TempDir dir;
  const std::string place = dir / "\xC3\x89vangile";
  testsupport::MakeDirectories(place + "/DB");
  testsupport::WriteFile(dir / "verses.tsv", "\t\t1\t\xE2\x80\x9CIn the beginning\xE2\x80\x9D, caf\xC3\xA9.\n");
  ASSERT_EQ(testsupport::RunProgram(ProgramPath("olbmake"), {dir / "verses.tsv", place + "/DB"}).exitCode, 0);
  testsupport::PairFiles pair =
      testsupport::ConvertedPair(testsupport::PairKind::VerseKeyed, {{0, "\xE2\x80\x9C" "A note\xE2\x80\x9D, caf\xC3\xA9"}});
  testsupport::WritePairFiles(place, "TSK.NDX", "TSK.DAT", pair);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    bool outputToPipe;
    std::string shown;
  } cases[] = {
      {"olbquery's verse", "olbquery", {place + "/DB", "text", "1"}, false,
       "\xE2\x80\x9CIn the beginning\xE2\x80\x9D, caf\xC3\xA9."},
      {"olbquery's directory", "olbquery", {place + "/DB", "info"}, false, "\xC3\x89vangile"},
      {"olbquery's verse on a pipe", "olbquery", {place + "/DB", "text", "1"}, true,
       "\xE2\x80\x9CIn the beginning\xE2\x80\x9D, caf\xC3\xA9."},
      {"pairview's record", "pairview", {place + "/TSK", "list"}, false,
       "\xE2\x80\x9C" "A note\xE2\x80\x9D, caf\xC3\xA9"},
      {"pairview's pair", "pairview", {place + "/TSK", "info"}, false, "\xC3\x89vangile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRunOptions options;
    options.codePage = 437;
    options.outputToPipe = c.outputToPipe;
    ConsoleRun run(ProgramPath(c.program), c.args, options);
    START_OR_FAIL(run);
    run.Wait();
    const std::string shown = c.outputToPipe ? run.Piped() : run.Screen();
    EXPECT_NE(shown.find(c.shown), std::string::npos) << Tail(shown);
  }
}

// With standard output sent to a pipe, the pipe gets the code-page bytes
// 0xB2 and 0xB1, and the console no bar at all.
TEST_F(ConsoleTest, ShadesAreBytesOnAPipe) {
  TempDir dir;
  std::vector<testsupport::TextRecord> records;
  for (int key = 0; key < 14; ++key) records.push_back({key, "verse"});
  testsupport::PairFiles pair = testsupport::ConvertedPair(testsupport::PairKind::VerseKeyed, records);
  testsupport::SetEntry(pair.index, 31103, 0);
  testsupport::WritePairFiles(dir.Path(), "TSK.NDX", "TSK.DAT", pair);
  ConsoleRunOptions options;
  options.workingDir = dir.Path();
  options.outputToPipe = true;
  ConsoleRun run(ProgramPath("notepack"), {}, options);
  START_OR_FAIL(run);
  ASSERT_TRUE(run.WaitForRawKeyRead());
  run.Press({kEnter});
  EXPECT_EQ(run.Wait(), 0u);
  const std::string& piped = run.Piped();
  EXPECT_NE(piped.find(std::string(kBarStart) + "\xB2\xB2"), std::string::npos) << Tail(piped);
  EXPECT_NE(piped.find("\b\xB1"), std::string::npos) << Tail(piped);
  EXPECT_EQ(piped.find(kDarkShade), std::string::npos);
  const std::string screen = run.Screen();
  EXPECT_EQ(screen.find(kDarkShade), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Processing Text"), std::string::npos) << screen;
}

}  // namespace

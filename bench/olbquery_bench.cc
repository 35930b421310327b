// Times whole olbquery processes on the KJV (made by the database writer
// from kjv.tsv, indexed by tallygen, with CXREF files when the writer makes
// them) and prints each command beside
//   - the same work done in this process by the literal reference
//     algorithms (the word map that opens, reads and closes SCHOLAR.WDS and
//     SCHOLAR.XRF for every word, the search that maps each match on its
//     own), and
//   - a process that only opens the database (olbquery DB info),
// with the reader's commands (passages, a phrase, --list over ten
// databases found through OLB_PATH) against their own goals.
// It also compares, in this process, the shipped substring search over
// every word with the literal one: their results must be identical.
//
//   olbquery_bench [kjv.tsv] [runs]
//   (default: ../shared/data/kjv.tsv beside the source tree, 15 runs; the
//   scratch database goes into a temporary directory that is removed)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "olbroutines/database.h"
#include "olbroutines/decoding.h"
#include "olbroutines/search.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "tests/olbroutines/literal_search.h"
#include "tools/olbmake/database_writer.h"
#include "tests/support/temp_dir.h"
#include "wordindex/tallygen.h"

extern char** environ;

namespace {

class NullConsole : public platform::Console {
 public:
  bool Write(const std::string&) override { return true; }
  void Flush() override {}
  int ReadKey() override { return platform::kEndOfInput; }
  bool IsTerminal() const override { return false; }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MedianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(times);
}

// Runs the program with its output to /dev/null; false when it fails.
bool RunQuiet(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void OpenKjv(const std::string& dir) {
  olb::ResetDatabases();
  olb::supplementalDir.clear();
  olb::OpenDatabase(dir);
  olb::SelectDatabase(0, 1);
}

std::vector<std::uint16_t> Marked(const olb::VerseBitmap& bitmap) {
  std::vector<std::uint16_t> verses;
  for (unsigned v = 1; v <= olb::kBitmapLastVerse; ++v) {
    if (olb::VerseMarked(bitmap, static_cast<std::uint16_t>(v))) verses.push_back(static_cast<std::uint16_t>(v));
  }
  return verses;
}

struct Row {
  std::string name;
  std::vector<std::string> args;
  std::function<void()> literal;  // empty: no literal form
  double goal = 3;                // at most this many times the open-only process
};

// Ten copies of the database (its word index with it) in `lib`, for --list.
bool MakeLibrary(const std::string& db, const std::string& lib) {
  std::error_code error;
  std::filesystem::create_directories(lib, error);
  for (int i = 0; i < 10; ++i) {
    std::string copy = lib + "/DB" + std::to_string(i);
    std::filesystem::create_directories(copy, error);
    for (const auto& entry : std::filesystem::directory_iterator(db, error)) {
      std::string name = entry.path().filename().string();
      // tallygen names the index after the directory.
      if (name == "SCHOLAR.WDS") name = "DB" + std::to_string(i) + ".WDS";
      if (name == "SCHOLAR.XRF") name = "DB" + std::to_string(i) + ".XRF";
      std::filesystem::copy_file(entry.path(), copy + "/" + name, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (error) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tsv = argc > 1 ? argv[1] : std::string(VP_SOURCE_DIR) + "/../shared/data/kjv.tsv";
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  std::string program = std::string(VP_BIN_DIR) + "/olbquery";
  if (!platform::IsRegularFile(program)) {
    std::printf("build olbquery first (%s)\n", program.c_str());
    return 1;
  }

  dbwriter::DatabaseSpec kjv;
  std::string error;
  if (!dbwriter::ReadVerseTsv(tsv, kjv, &error)) {
    std::printf("cannot read %s: %s\n", tsv.c_str(), error.c_str());
    return 1;
  }
  // Cross references as olbmake --cross-references makes them.
  kjv.crossReferences = dbwriter::SharedRareWordReferences(kjv, 3);
  testsupport::TempDir tmp;
  std::string db = tmp / "SCHOLAR";
  testsupport::MakeDirectories(db);
  dbwriter::WrittenDatabase written;
  if (!dbwriter::WriteDatabase(db, kjv, dbwriter::Layout(), &written, &error)) {
    std::printf("cannot write the database: %s\n", error.c_str());
    return 1;
  }
  NullConsole console;
  if (wordindex::RunTallygen({db}, console) != wordindex::kExitComplete) {
    std::printf("tallygen failed on %s\n", db.c_str());
    return 1;
  }
  bool haveCxref = platform::PathExists(platform::FindPath(tmp / "CXREF/CXREFNDX.DAT"));

  // The longest verse by its token count, the commonest word, and the verse
  // with the most cross references (when there are CXREF files).
  std::uint16_t longest = 1;
  for (std::size_t v = 0; v < written.verseTokens.size(); ++v) {
    if (written.verseTokens[v].size() > written.verseTokens[longest - 1].size()) {
      longest = static_cast<std::uint16_t>(v + 1);
    }
  }
  std::size_t commonest = 0;
  for (std::size_t e = 0; e < written.dictionary.size(); ++e) {
    if (written.dictionary[e].verses.size() > written.dictionary[commonest].verses.size()) commonest = e;
  }
  std::string commonWord = written.dictionary[commonest].presented;
  auto commonToken = static_cast<std::uint16_t>(commonest + 257);
  std::uint16_t mostReferenced = 1;
  std::size_t references = 0;
  for (const auto& entry : written.crossReferences) {
    if (entry.second.size() > references) {
      references = entry.second.size();
      mostReferenced = entry.first;
    }
  }

  // The same work in this process through the literal algorithms.
  auto literalText = [&] {
    std::vector<std::uint16_t> list;
    olb::ReadFilteredVerse(longest, list, 7, 0, 0, 0);
    std::string text;
    literal::JoinVerseText(list, text);
  };
  auto literalWord = [&](std::uint16_t part) {
    return [&, part] {
      olb::VerseBitmap bitmap{};
      literal::WordVerseMap(commonToken, bitmap, part);
    };
  };
  auto literalSearch = [&](const char* pattern, std::uint16_t type) {
    return [&, pattern, type] {
      olb::VerseBitmap result{}, work{};
      literal::SearchWords(pattern, type, result, work, 1);
    };
  };
  std::string secondWord = "LORD";
  auto literalFind = [&] {
    olb::VerseBitmap all{}, work{};
    std::uint8_t found = 0;
    bool first = true;
    for (const std::string& w : {commonWord, secondWord}) {
      std::uint16_t token = olb::FindWord(w.c_str(), &found);
      olb::VerseBitmap one{};
      for (std::uint16_t part = 1; part <= 4; ++part) {
        literal::WordVerseMap(token, work, part);
        for (std::size_t i = 0; i < one.size(); ++i) one[i] = static_cast<unsigned char>(one[i] | work[i]);
      }
      if (first) {
        all = one;
        first = false;
      } else {
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(all[i] & one[i]);
      }
    }
  };

  std::vector<Row> rows = {
      {"open only (info)", {db, "info"}, {}},
      {"text of the longest verse (" + std::to_string(longest) + ")", {db, "text", std::to_string(longest)},
       literalText},
  };
  for (std::uint16_t part = 1; part <= 4; ++part) {
    rows.push_back({"word " + commonWord + " " + std::to_string(part), {db, "word", commonWord, std::to_string(part)},
                    literalWord(part)});
  }
  rows.push_back({"search E 3 1", {db, "search", "E", "3", "1"}, literalSearch("E", 3)});
  rows.push_back({"search A 2 1", {db, "search", "A", "2", "1"}, literalSearch("A", 2)});
  if (haveCxref) {
    rows.push_back({"xref " + std::to_string(mostReferenced) + " (" + std::to_string(references) + " refs)",
                    {db, "xref", std::to_string(mostReferenced)}, {}});
  }
  rows.push_back({"find " + commonWord + " " + secondWord, {db, "find", commonWord, secondWord}, literalFind});
  rows.push_back({"read John 3:16", {db, "read", "John", "3:16"}, {}, 1.5});
  rows.push_back({"read Ps 119", {db, "read", "Ps", "119"}, {}, 3});
  rows.push_back({"read John", {db, "read", "John"}, {}, 3});
  rows.push_back({"find \"in the beginning\"", {db, "find", "in the beginning"}, {}, 3});
  rows.push_back({"find \"and it came to pass\"", {db, "find", "and it came to pass"}, {}, 3});
  std::string lib = tmp / "lib";
  if (MakeLibrary(db, lib)) {
    setenv("OLB_PATH", lib.c_str(), 1);
    rows.push_back({"--list over 10 databases", {"--list"}, {}, 5});
  } else {
    std::printf("(the ten copies for --list could not be made: --list not timed)\n");
  }

  std::printf("olbquery on the KJV (%zu verses, %zu words), median of %d runs\n", written.verseTokens.size(),
              written.dictionary.size(), runs);
  std::printf("%-34s %12s %14s %12s %6s\n", "command", "process ms", "literal ms", "x open-only", "goal");
  double openOnly = 0;
  std::vector<std::string> overGoal;
  for (const Row& row : rows) {
    bool ok = true;
    double process = MedianSeconds(runs, [&] { ok = RunQuiet(program, row.args) && ok; });
    if (openOnly == 0) openOnly = process;
    std::string literalMs = "-";
    if (row.literal) {
      OpenKjv(db);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.2f", 1000 * MedianSeconds(std::max(1, runs / 5), row.literal));
      literalMs = buffer;
    }
    std::printf("%-34s %12.2f %14s %12.2f %5.1fx%s\n", row.name.c_str(), 1000 * process, literalMs.c_str(),
                process / openOnly, row.goal, ok ? "" : "  (FAILED)");
    if (process > row.goal * openOnly) overGoal.push_back(row.name);
  }
  std::printf("goal, every command within its goal (3x unless shown) of the open-only process: %s\n",
              overGoal.empty() ? "met" : "not met by");
  for (const std::string& name : overGoal) std::printf("  %s\n", name.c_str());
  if (!haveCxref) std::printf("(no CXREF files from the writer: xref not timed)\n");

  // The substring search over every word, shipped against literal, in this
  // process.
  OpenKjv(db);
  olb::VerseBitmap shippedResult{}, literalResult{}, work{};
  double shipped = MedianSeconds(runs, [&] {
    olb::ClearVerseBitmap(shippedResult);
    olb::SearchWords("E", 3, shippedResult, work, 1);
  });
  double literalTime = MedianSeconds(std::max(1, runs / 5), [&] {
    olb::ClearVerseBitmap(literalResult);
    literal::SearchWords("E", 3, literalResult, work, 1);
  });
  bool same = shippedResult == literalResult;
  std::printf("\nsubstring search E over every word, in process: shipped %.2f ms, literal %.2f ms, %.1fx faster, "
              "results %s (%zu verses)\n",
              1000 * shipped, 1000 * literalTime, literalTime / shipped, same ? "identical" : "DIFFER",
              Marked(shippedResult).size());
  std::printf("goal, at least 5x faster with identical results: %s\n",
              same && literalTime >= 5 * shipped ? "met" : "not met");
  olb::ResetDatabases();
  return same ? 0 : 1;
}

// olbquery: reads an Online Bible database from the shell. One run opens
// the database, runs one command (verse text, word search and verse maps,
// cross references, numbered lists, raw verse runs, database details) and
// prints its result.
//
//   olbquery [--supplemental DIR] DBDIR COMMAND [ARGS]
//
// Verse sets are printed one verse a line, ascending, each line starting
// with the verse number (followed by its reference when the database has
// the 31102-verse canon), then a last line "N verses". Every other output
// has exactly the lines its command describes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace query {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the database does not open, a bad reference, damage, a failed write
constexpr int kExitUsage = 2;    // the arguments are wrong

// The text printed for -h and --help (and after a usage error's message).
std::string UsageText();

// Runs one olbquery command line (the arguments after the program's name).
// Results go to `out`, messages and notes to `err`. Returns the exit status;
// a failed write to `out` is reported on `err` and gives kExitFailure.
// Starts from a fresh table of databases, so that it can be called many
// times in one process.
int RunOlbquery(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// RunOlbquery for the program, whose `out` writes to its standard output:
// a failed write still gives kExitFailure (unless the status is another
// failure already) but is not reported here, so that the program's check of
// its standard output (platform::FinishStandardOutput) reports it once,
// with the system's reason.
int RunOlbqueryOnStandardOutput(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace query

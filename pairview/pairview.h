// pairview: reads, searches, checks and exports record-file pairs.
//
//   pairview [--json] [--class verse|lexicon|topics] PAIR COMMAND [ARGS]
//
// PAIR is the index file, the data file or the pair's path without an
// extension, found whatever its case; its class comes from its name
// (LEX, TSK, COMMENT, TOPICS, ...) unless --class gives it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/console.h"

namespace pairview {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // no such record, problems found, a pair or file that cannot be read or written
constexpr int kExitUsage = 2;    // the arguments are wrong

// The text printed for -h and --help.
std::string UsageText();

// Runs one pairview command line (the arguments after the program's name).
// Results go to `out`, messages to `err`. Returns the exit status.
int RunPairview(const std::vector<std::string>& args, platform::Console& out, std::ostream& err);

}  // namespace pairview

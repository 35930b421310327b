// The olbmake tool: olbmake [options] <verses.tsv> <directory>.
#pragma once

#include <string>

namespace dbwriter {

// Runs olbmake; returns the exit status. What it reports goes to `out`
// (standard output), failures and usage errors to `err` (standard error).
int OlbmakeMain(int argc, char** argv, std::string& out, std::string& err);

}  // namespace dbwriter

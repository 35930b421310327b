// The makedb tool: makedb [options] <verses.tsv> <directory>.
#pragma once

#include <string>

namespace dbwriter {

// Runs makedb; returns the exit status. What it reports goes to `out`
// (standard output), failures and usage errors to `err` (standard error).
int MakeDbMain(int argc, char** argv, std::string& out, std::string& err);

}  // namespace dbwriter

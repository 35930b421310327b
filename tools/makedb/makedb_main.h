// The makedb tool: makedb [options] <verses.tsv> <directory>.
#pragma once

#include <string>

namespace dbwriter {

// Runs makedb; returns the exit status. Messages go to `out`.
int MakeDbMain(int argc, char** argv, std::string& out);

}  // namespace dbwriter

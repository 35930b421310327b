// Start-up of the builder: banner, command line, the database, the output
// names and the existing-file prompt, up to the two temporary files that the
// build writes.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "wordindex/output_files.h"

namespace wordindex {

// The outcome of start-up.
enum class StartResult {
  kReady,      // database current with its main files open, temporary files created
  kUsage,      // no argument: the usage text was printed
  kFailed,     // a message was printed
  kAborted,    // Esc (or the end of input) at the existing-file prompt
};

// Prints the banner.
void PrintBanner(platform::Console& console);

// Prints the usage text (it begins with a bell).
void PrintUsage(platform::Console& console);

// The name of the output files for a database directory: its last
// component, trailing separators ignored, taken from the absolute path when
// the argument is "." or ends in ".." or names a drive's current directory
// ("C:"); ASCII letters in upper case. A directory with no name of its own
// (the root, "E:/", "//?/E:/") gives SCHOLAR, the name readers look for by
// default; a path relative to a drive ("C:dot") gives the name after the
// drive (DOT).
std::string OutputName(const std::string& olbpath);

// The directory the new files go into, as given (optpath with exactly two
// arguments, else olbpath) and found case-insensitively.
std::string OutputDirectory(const std::vector<std::string>& args);

// Banner, command line, OpenDatabase and SelectDatabase, the optional path,
// the two output paths, the prompt for each existing output and the check
// that it may be replaced, and the creation of the temporary files the build
// writes. Nothing in place is changed: the outputs are replaced when the
// build is complete (output_files.h).
// `args` are the arguments after the program name.
StartResult StartBuilder(const std::vector<std::string>& args, platform::Console& console, OutputFiles& files);

}  // namespace wordindex

// MODCONV: converts one Online Bible V6 text module into a record-file pair.
//
//   modconv [olb path] [dest path] [file type] [Demo]
//
// Paths may use '/' or '\'. Exit status: 0 when the run finished, 1 when it
// stopped on an error, 2 after the usage text for a bad command line.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace modconv {

constexpr int kExitFinished = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Runs the converter with the arguments after the program name; returns the
// exit status.
int RunModconv(const std::vector<std::string>& args, platform::Console& console);

// Prints both usage texts.
void PrintUsage(platform::Console& console);

// Removes one trailing separator (a lone "/" stays) and finds the path,
// ignoring case where it does not exist as written. Returns the path found,
// or "" after printing the error and the usage texts.
std::string CheckDirectory(const std::string& argument, platform::Console& console);

}  // namespace modconv

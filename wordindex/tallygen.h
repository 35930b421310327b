// TALLYGEN: builds the word file (.WDS) and the verse-map file (.XRF) of one
// Online Bible database.
//
//   tallygen [olbpath] [optpath]
//
// olbpath is the database directory (the one that holds TEXT.DAT); the new
// files go there, or into optpath when exactly two arguments are given. Paths
// may use '/' or '\'. Exit status: 0 after a complete build (and after
// --help or --version), 1 when the program stopped on an error or at the
// user's Esc, 2 after the usage text for an empty command line.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "wordindex/word_index_build.h"

namespace wordindex {

constexpr int kExitComplete = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kVersion = "1.0";

// Runs the builder with the arguments after the program name; returns the
// exit status. Starts from an empty table of open databases.
int RunTallygen(const std::vector<std::string>& args, platform::Console& console,
                const BuildOptions& options = BuildOptions());

}  // namespace wordindex

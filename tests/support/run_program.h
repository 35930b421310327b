// Runs a built program as a user would: arguments, working directory and
// standard input given, standard output captured.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;      // exit status, or -1 when ended by a signal
  int signal = 0;         // the signal that ended it, or 0
  std::string output;     // everything written to standard output
  std::string errors;     // everything written to standard error
};

// The exit status of a child that could not be set up as RunSettings asks
// (the output file could not be opened, the user could not be taken on).
constexpr int kCannotSetUp = 125;

struct RunSettings {
  std::string workingDir;  // empty: the test's own
  std::string stdinText;   // fed to standard input, which is then closed
  std::string outputFile;  // when set, standard output goes to this file (or device) instead of being captured
  int uid = -1;            // when set, the program runs as this user (and group of the same number)
};

// The path of a program built into the project's bin directory.
std::string ProgramPath(const std::string& name);

// stdinText is fed to the program's standard input, which is then closed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = std::string(),
                         const std::string& stdinText = std::string());

ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const RunSettings& settings);

// Starts the program and sends it `signal` once its standard output has
// produced at least `afterBytes` bytes (or at its end); returns as above.
ProgramResult RunProgramAndSignal(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workingDir, const std::string& stdinText,
                                  std::size_t afterBytes, int signal);

}  // namespace testsupport

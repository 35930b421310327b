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

// The path of a program built into the project's bin directory.
std::string ProgramPath(const std::string& name);

// stdinText is fed to the program's standard input, which is then closed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = std::string(),
                         const std::string& stdinText = std::string());

// Starts the program and sends it `signal` once its standard output has
// produced at least `afterBytes` bytes (or at its end); returns as above.
ProgramResult RunProgramAndSignal(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workingDir, const std::string& stdinText,
                                  std::size_t afterBytes, int signal);

}  // namespace testsupport

// Runs a built program as a user would: arguments, working directory and
// standard input given, standard output captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
  int exitCode = -1;      // exit status, or -1 when ended by a signal
  bool stopped = false;   // it ended because of the Stop sent to it
  std::string output;     // everything written to standard output
  std::string errors;     // everything written to standard error
  // Why the Stop could not be sent (the system does not let the test send
  // it); empty when it was sent or none was asked for.
  std::string stopUnavailable;
  // Why the program could not be started as RunSettings asks (with
  // exitCode kCannotSetUp); empty otherwise.
  std::string cannotSetUp;
};

// The exit status of a child that could not be set up as RunSettings asks
// (the output file could not be opened, the user could not be taken on).
constexpr int kCannotSetUp = 125;

struct RunSettings {
  std::string workingDir;  // empty: the test's own
  std::string stdinText;   // fed to standard input, which is then closed
  std::string outputFile;  // when set, standard output goes to this file (or device) instead of being captured
  // Standard output refuses every write: /dev/full on POSIX, a pipe whose
  // reading end is closed on Windows (where Facility::kRefusedOutput is).
  bool refusedOutput = false;
  // When set, the program runs as this user (and group of the same number;
  // POSIX only), from a copy that this user can reach (ProgramReachableBy).
  int uid = -1;
  // When set, no file the program writes may grow past this many bytes: a
  // write beyond fails as on a full disk (Facility::kFileSizeLimit).
  long long fileSizeLimit = -1;
};

// How a test stops a running program. Kill ends it at once, without any
// chance to clean up (SIGKILL; TerminateProcess on Windows). Terminate and
// Interrupt ask it to stop (SIGTERM and SIGINT; on Windows, which has no
// signals, both are Ctrl-Break sent to the program's own process group,
// or, where Ctrl-Break cannot be sent, Ctrl-C to a console of its own).
enum class Stop { kKill, kTerminate, kInterrupt };

// The path of a program built into the project's bin directory (with the
// system's suffix for programs, ".exe" on Windows).
std::string ProgramPath(const std::string& name);

// stdinText is fed to the program's standard input, which is then closed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = std::string(),
                         const std::string& stdinText = std::string());

ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const RunSettings& settings);

// Starts the program and stops it as `how` says once its standard output
// has produced at least `afterBytes` bytes (or at its end); returns as above.
ProgramResult RunProgramAndStop(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workingDir, const std::string& stdinText, std::size_t afterBytes,
                                Stop how);

// Where a program built into a directory that `uid` cannot enter (a
// checkout under /root, which is mode 0700) can run as that user: a copy in
// a directory of the tests' own (mode 0755) under the system's temporary
// directory (TMPDIR, else /tmp, /var/tmp, /dev/shm), made once per process
// and removed at its end. A place is taken only after the copy has run
// there as that user (`--version`), since a temporary directory may be
// mounted noexec or lie itself under /root. `whyNot` tells why no place
// would do; the result is then "". On Windows, which has no such users,
// the program itself.
std::string ProgramReachableBy(const std::string& program, int uid, std::string* whyNot);

// The directory beside those copies, for the scratch directories of tests
// that run programs as `uid` (TempDir's base); "" with `whyNot` set when
// there is none.
std::string ScratchReachableBy(int uid, std::string* whyNot);

// A program stopped while it reads a FIFO, which holds it at a known point.
struct FifoStop {
  bool madeFifo = false;  // the FIFO could be made
  bool opened = false;    // the program opened the FIFO within a minute
  bool stopped = false;   // it ended because of the Stop
};

// Makes `fifo` a FIFO (where Facility::kFifos is there), starts the program
// with standard output discarded, waits until it has opened the FIFO for
// reading (a writer can then open it without waiting), calls `whileInside`,
// and stops the program with Stop::kTerminate while the FIFO stays empty.
FifoStop RunProgramStoppedInFifo(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& fifo, const std::function<void()>& whileInside);

}  // namespace testsupport

// Running the built programs on POSIX systems: fork, exec, and the three
// pipes polled together.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testsupport {

std::string ProgramPath(const std::string& name) { return std::string(VP_BIN_DIR) + "/" + name; }

namespace {

// In the child: takes the identity of `uid` for good (groups too).
bool BecomeUser(int uid) {
  gid_t gid = static_cast<gid_t>(uid);
  // The order matters: groups and group id can be changed only while still privileged, and setuid
  // gives that up. Called by root, setuid sets the real, effective and saved ids, so there is no
  // way back.
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(static_cast<uid_t>(uid)) == 0 &&
         ::getuid() == static_cast<uid_t>(uid);
}

// Forks the program with three pipes, then feeds and drains them in one poll loop until both
// output streams end, and reaps the child. A signalToSend of 0 means no signal; otherwise it is
// sent once, as soon as afterBytes bytes of standard output have arrived.
ProgramResult Run(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings,
                  std::size_t afterBytes, int signalToSend) {
  const std::string& workingDir = settings.workingDir;
  const std::string& stdinText = settings.stdinText;
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must drop its copy of the write end of its own input pipe, or it would never see
    // the end of standard input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // Opened before the change of user and of directory: the file is opened with the test's
    // rights, and a relative path counts from the test's directory. refusedOutput takes precedence
    // over outputFile. With the pipe replaced on descriptor 1, the captured output stays empty.
    if (!settings.outputFile.empty() || settings.refusedOutput) {
      int fd = settings.refusedOutput ? ::open("/dev/full", O_WRONLY)
                                      : ::open(settings.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(kCannotSetUp);
      ::close(fd);
    }
    if (settings.uid >= 0 && !BecomeUser(settings.uid)) ::_exit(kCannotSetUp);
    if (settings.fileSizeLimit >= 0) {
      // The write past the limit then fails with EFBIG instead of ending
      // the program (an ignored signal stays ignored across exec).
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      // The hard limit is lowered as well, so an unprivileged program cannot raise it again.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(settings.fileSizeLimit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kCannotSetUp);
    }
    // Runs as the new user, who therefore needs access to the directory. A relative program path
    // is resolved from here, since exec comes later. Status 126 means this step failed, 127 that
    // exec did.
    if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Ignore SIGPIPE while feeding a program that stops reading early.
  struct sigaction ignore, old;
  // Set after the fork, because an ignored signal would stay ignored in the program across exec.
  // The setting holds for the whole test process, so the old one is put back at the end.
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::size_t fed = 0;
  // With no input the pipe is closed at once and the program reads end of file. Otherwise writes
  // must not block: a program stuck on its own full output pipe would wait for the parent while
  // the parent waited for it.
  if (stdinText.empty()) {
    ::close(in[1]);
    in[1] = -1;
  } else {
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  ProgramResult result;
  bool signalled = signalToSend == 0;
  bool outOpen = true, errOpen = true;
  // Ends when both pipes report end of file, which needs all holders of their write ends to be
  // gone, including processes the program started itself.
  while (outOpen || errOpen) {
    struct pollfd fds[3];
    int n = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (outOpen) { fds[n] = {out[0], POLLIN, 0}; outIndex = n++; }
    if (errOpen) { fds[n] = {err[0], POLLIN, 0}; errIndex = n++; }
    if (in[1] >= 0) { fds[n] = {in[1], POLLOUT, 0}; inIndex = n++; }
    // A timeout is no failure: no revents are set, so the pass does nothing and polls again. There
    // is no limit on the total running time.
    if (::poll(fds, static_cast<nfds_t>(n), 10000) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    // Any event leads to a read, a hang-up included; the read then returns what is left, and
    // finally 0.
    if (outIndex >= 0 && fds[outIndex].revents) {
      ssize_t got = ::read(out[0], buffer, sizeof buffer);
      if (got <= 0) outOpen = false; else result.output.append(buffer, static_cast<std::size_t>(got));
    }
    if (errIndex >= 0 && fds[errIndex].revents) {
      ssize_t got = ::read(err[0], buffer, sizeof buffer);
      if (got <= 0) errOpen = false; else result.errors.append(buffer, static_cast<std::size_t>(got));
    }
    if (inIndex >= 0 && fds[inIndex].revents) {
      ssize_t put = ::write(in[1], stdinText.data() + fed, stdinText.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      // A write error, such as EPIPE when the program has closed its input, just ends the feeding;
      // the rest of the text is dropped.
      if (put < 0 || fed == stdinText.size()) { ::close(in[1]); in[1] = -1; }
    }
    // A read takes up to 65536 bytes, so more than afterBytes may have arrived by now. If output
    // ends below the threshold, no signal is sent.
    if (!signalled && result.output.size() >= afterBytes) {
      ::kill(pid, signalToSend);
      signalled = true;
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  // A program that catches the signal and exits by itself counts as exited, not stopped: exitCode
  // is then its status.
  result.stopped = signalToSend != 0 && WIFSIGNALED(status) && WTERMSIG(status) == signalToSend;
  return result;
}

// A directory of the tests' own that a user can enter and run programs
// from, with the copies of programs made there for that user.
struct ReachablePlace {
  // Set even when the search fails, so a failure is remembered and not repeated.
  bool sought = false;
  std::string dir;
  std::string whyNot;
  std::map<std::string, std::string> copies;  // program -> its copy
  ReachablePlace() = default;
  // The destructor removes the directory, so a second object with the same dir would delete it
  // under the first.
  ReachablePlace(const ReachablePlace&) = delete;
  ReachablePlace& operator=(const ReachablePlace&) = delete;
  ~ReachablePlace() {
    if (!dir.empty()) RemoveTree(dir);
  }
};

// Whether `uid` can enter `dir` and run programs from it: checked in a
// child that has taken that user's identity, where the kernel's own
// permission checks answer (the search bit of every directory on the way,
// a file system mounted noexec).
bool UserCanRunFrom(const std::string& dir, int uid) {
  pid_t pid = ::fork();
  if (pid < 0) return false;
  // The child leaves through _exit, which skips static destructors; a normal exit would run those
  // of the places held by PlaceFor and remove their directories.
  if (pid == 0) {
    struct statvfs fs;
    if (!BecomeUser(uid) || ::access(dir.c_str(), R_OK | X_OK) != 0) ::_exit(1);
    // Needed besides access, because X_OK on a directory asks about entering it and says nothing
    // of a noexec mount.
    if (::statvfs(dir.c_str(), &fs) != 0 || (fs.f_flag & ST_NOEXEC) != 0) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> TemporaryBases() {
  std::vector<std::string> bases;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') bases.push_back(tmpdir);
  // Leaves out a base equal to the first one, so a TMPDIR of "/tmp" is not tried twice.
  for (const char* base : {"/tmp", "/var/tmp", "/dev/shm"})
    if (bases.empty() || bases.front() != base) bases.push_back(base);
  return bases;
}

void SeekPlace(ReachablePlace& place, int uid) {
  place.sought = true;
  std::string tried;
  for (const std::string& base : TemporaryBases()) {
    std::string pattern = base + "/vp-runner.XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real directory name from here on.
    if (::mkdtemp(&pattern[0]) == nullptr) {
      tried += " " + base + " (" + std::strerror(errno) + ")";
      continue;
    }
    // mkdtemp creates the directory with mode 0700, which would keep the other user out.
    if (::chmod(pattern.c_str(), 0755) == 0 && UserCanRunFrom(pattern, uid)) {
      place.dir = pattern;
      return;
    }
    RemoveTree(pattern);
    tried += " " + base + " (not reachable or noexec)";
  }
  place.whyNot = "no temporary directory lets user " + std::to_string(uid) + " run a program:" + tried;
}

ReachablePlace& PlaceFor(int uid) {
  // One place for each user, destroyed at normal process exit. References into a std::map stay
  // valid when other users are added.
  static std::map<int, ReachablePlace> places;
  ReachablePlace& place = places[uid];
  if (!place.sought) SeekPlace(place, uid);
  return place;
}

}  // namespace

std::string ScratchReachableBy(int uid, std::string* whyNot) {
  ReachablePlace& place = PlaceFor(uid);
  if (whyNot != nullptr) *whyNot = place.whyNot;
  return place.dir;
}

std::string ProgramReachableBy(const std::string& program, int uid, std::string* whyNot) {
  ReachablePlace& place = PlaceFor(uid);
  std::string why = place.whyNot;
  std::string copy;
  auto known = place.copies.find(program);
  if (known != place.copies.end()) {
    copy = known->second;
  } else if (why.empty()) {
    // Each program in a directory of its own, so that copies of two builds
    // keep the name they were built with.
    const std::string dir = place.dir + "/" + std::to_string(place.copies.size());
    copy = dir + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    std::filesystem::create_directory(dir, error);
    if (!error) std::filesystem::copy_file(program, copy, error);
    // Modes are set explicitly because the umask or the source file's mode could deny the user
    // access.
    if (error || ::chmod(dir.c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0) {
      why = "cannot copy " + program + " to " + dir + ": " + (error ? error.message() : std::strerror(errno));
    } else {
      RunSettings probe;
      probe.workingDir = place.dir;
      probe.uid = uid;
      // Calls Run directly, since RunProgramWith would come back to this function.
      ProgramResult run = Run(copy, {"--version"}, probe, 0, 0);
      if (run.exitCode != 0)
        why = copy + " does not run as user " + std::to_string(uid) + " (status " + std::to_string(run.exitCode) + ")";
    }
    // Only a copy that has passed the probe is remembered.
    if (why.empty()) place.copies[program] = copy;
  }
  if (whyNot != nullptr) *whyNot = why;
  return why.empty() ? copy : std::string();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::string& stdinText) {
  RunSettings settings;
  settings.workingDir = workingDir;
  settings.stdinText = stdinText;
  return Run(program, args, settings, 0, 0);
}

ProgramResult RunProgramWith(const std::string& program, const std::vector<std::string>& args,
                             const RunSettings& settings) {
  if (settings.uid < 0) return Run(program, args, settings, 0, 0);
  ProgramResult refused;
  // The reason for a refusal goes straight into the result that is returned if no copy can be
  // used.
  const std::string reachable = ProgramReachableBy(program, settings.uid, &refused.cannotSetUp);
  if (reachable.empty()) {
    refused.exitCode = kCannotSetUp;
    return refused;
  }
  return Run(reachable, args, settings, 0, 0);
}

ProgramResult RunProgramAndStop(const std::string& program, const std::vector<std::string>& args,
                                const std::string& workingDir, const std::string& stdinText, std::size_t afterBytes,
                                Stop how) {
  RunSettings settings;
  settings.workingDir = workingDir;
  settings.stdinText = stdinText;
  const int signal = how == Stop::kKill ? SIGKILL : how == Stop::kTerminate ? SIGTERM : SIGINT;
  return Run(program, args, settings, afterBytes, signal);
}

FifoStop RunProgramStoppedInFifo(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& fifo, const std::function<void()>& whileInside) {
  FifoStop result;
  // Also fails when the path already exists; the program is then not started.
  if (::mkfifo(fifo.c_str(), 0600) != 0) return result;
  result.madeFifo = true;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int writer = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
    // A non-blocking open for writing fails with ENXIO until some process has the FIFO open for
    // reading, so success shows that the program has reached it.
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.opened = writer >= 0;
  if (result.opened) whileInside();
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Closed only after the program has ended. While a writer exists, reading the empty FIFO blocks;
  // closing it sooner would give end of file and let the program run on.
  if (writer >= 0) ::close(writer);
  result.stopped = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
  return result;
}

}  // namespace testsupport

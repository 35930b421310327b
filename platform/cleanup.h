// Clean-up on termination signals.
//
// A program that writes temporary files registers them here; when the
// process receives SIGINT, SIGTERM, SIGHUP or SIGQUIT, the registered files
// are removed and a terminal left in raw mode is restored before the process
// ends with that signal.
#pragma once

#include <string>

#include <termios.h>

namespace platform {

// Installs the handlers (once; later calls do nothing).
void InstallSignalCleanup();

// Registers a path to remove on a signal; returns false when all slots are
// taken. ForgetTemporaryFile drops it again (after a rename or a delete).
bool RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(const std::string& path);

// Remembers terminal settings to restore on a signal while a key is read raw.
void RememberTerminal(int fd, const struct termios& settings);
void ForgetTerminal();

}  // namespace platform

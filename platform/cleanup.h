// Clean-up on termination signals.
//
// A program that writes temporary files registers them here; when the
// process receives SIGINT, SIGTERM, SIGHUP or SIGQUIT, the registered files
// are removed, a terminal left in raw mode is restored, and a terminal whose
// cursor stands after text gets a line end, before the process ends with
// that signal.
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

// Whether the terminal on standard output has its cursor after text (the last
// byte written to it was not a line end). The console keeps it up to date;
// the signal clean-up and the end of the program then end that line.
void NoteTerminalLineOpen(bool open);
bool TerminalLineOpen();

}  // namespace platform

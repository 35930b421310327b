// Clean-up when the process is stopped from outside.
//
// A program that writes temporary files registers them here; when the
// process is stopped (on POSIX systems by SIGINT, SIGTERM, SIGHUP, SIGQUIT
// or SIGPIPE, each unless the process was started with it ignored; on
// Windows by Ctrl-C, Ctrl-Break, closing the console, logoff or shutdown),
// the registered files are removed, a replacement of files under way is
// undone (see RegisterReplacedFile), a terminal left in raw mode is
// restored, and a terminal whose cursor stands after text gets a line end,
// before the process ends (with that signal on POSIX systems, with a
// non-zero status on Windows).
#pragma once

#include <string>

namespace platform {

// Installs the handlers (once; later calls do nothing).
void InstallSignalCleanup();

// Registers a path (of any length) to remove on a signal; returns false
// when all slots are taken. ForgetTemporaryFile drops it again (after a
// rename or a delete) and frees its slot and its copy of the path.
bool RegisterTemporaryFile(const std::string& path);
void ForgetTemporaryFile(const std::string& path);

// A set of files being renamed over their targets (file_replacement.h)
// registers each target before it is touched. Until KeepReplacedFiles, a
// stop puts the set back as it was: a target with a backup gets the backup
// renamed over it, a target without one (it did not exist) is removed. After
// KeepReplacedFiles a stop keeps the new targets and removes the backups.
// ForgetReplacedFiles ends the replacement and frees what it registered.
// Returns false when all slots are taken.
bool RegisterReplacedFile(const std::string& target, const std::string& backup);
void KeepReplacedFiles();
void ForgetReplacedFiles();

// Whether the terminal on standard output has its cursor after text (the last
// byte written to it was not a line end). The console keeps it up to date;
// the clean-up and the end of the program then end that line.
void NoteTerminalLineOpen(bool open);
bool TerminalLineOpen();

}  // namespace platform

// The program's arguments, in UTF-8 on every system.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Called first in main. On POSIX systems argv is left as it is. On Windows
// the C library builds argv in the active code page: the programs' manifest
// makes that UTF-8 on Windows 10 and later, but older systems and wine
// (which takes it from the locale) ignore the manifest, and an argument
// such as Библия would arrive as question marks. So argv's strings are
// replaced by the UTF-8 of the UTF-16 command line, split by the system's
// own rules (kept for the life of the process); when those find another
// count of arguments, argv is left as it is.
void UseUtf8Arguments(int argc, char** argv);

// True for an argument that asks for the usage: -h and --help, and on
// Windows also /?, the system's own way of asking.
bool IsHelpArgument(const std::string& arg);

// The message for arguments that the system's command-line rules have
// spoilt, or "" when there is none. On Windows a backslash before a closing
// quote ("C:\Bible\KJV\") makes that quote a character of the argument,
// which then runs on to the next quote or the end of the line; no file name
// can hold a quote, so the first argument with one is named, with the hint
// to drop the trailing backslash. The message begins with "program: " and
// ends with a line end. On POSIX systems a quote is a character like any
// other: always "".
std::string ArgumentProblem(const char* program, const std::vector<std::string>& args);

}  // namespace platform

// The program's arguments, in UTF-8 on every system.
#pragma once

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

}  // namespace platform

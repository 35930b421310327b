// The entries of a search path (PATH): directories separated by ';', as
// Windows keeps them. The installer adds its programs' directory and the
// uninstaller takes it out again, whatever the length of the rest.
#pragma once

#include <string>

namespace searchpath {

// True when `dir` is an entry of `path`: compared without regard to ASCII
// case, '/' and '\' alike, a trailing separator ignored.
bool HasEntry(const std::string& path, const std::string& dir);

// `path` with `dir` appended as its last entry; unchanged when it is one
// already. The rest is kept byte for byte.
std::string WithEntry(const std::string& path, const std::string& dir);

// `path` without any entry equal to `dir`; the others, and their order, as
// they were.
std::string WithoutEntry(const std::string& path, const std::string& dir);

}  // namespace searchpath

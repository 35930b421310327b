// The command line of a program started with CreateProcessW. Windows
// builds only.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The program and its arguments, each quoted so that the C library's parser
// gives it back unchanged.
std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace testsupport

// The version every program reports, and the one form of its --version line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr std::string_view kProgramVersion = "1.0";

// The line a program prints for --version: its command name in lower case, a
// space, the version and a line end, e.g. "modconv 1.0\n". Nothing else is
// printed for --version, so scripts can read the line as it is.
inline std::string VersionLine(std::string_view program, std::string_view version = kProgramVersion) {
  std::string line(program);
  line += ' ';
  line += version;
  line += '\n';
  return line;
}

}  // namespace platform

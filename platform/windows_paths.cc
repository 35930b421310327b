// Path roots and name case on Windows.
#include "platform/paths.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace platform {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" and "C:/" at `at`: 2 or 3, or 0 when there is no drive.
std::size_t DriveLength(const std::string& path, std::size_t at) {
  if (path.size() < at + 2 || !IsDriveLetter(path[at]) || path[at + 1] != ':') return 0;
  return path.size() > at + 2 && path[at + 2] == kSeparator ? 3 : 2;
}

// "server/share/" at `at` (after the leading "//" or "//?/UNC/"): up to and
// including the separator after the share, or to the end.
std::size_t ShareLength(const std::string& path, std::size_t at) {
  std::size_t server = path.find(kSeparator, at);
  if (server == std::string::npos || server == at) return path.size() - at;
  std::size_t share = path.find(kSeparator, server + 1);
  return (share == std::string::npos ? path.size() : share + 1) - at;
}

}  // namespace

std::size_t RootLength(const std::string& path) {
  // The prefix that lifts the length limit: "//?/C:/..." or "//?/UNC/server/share/...".
  if (path.compare(0, 4, "//?/") == 0) {
    if (path.compare(4, 4, "UNC/") == 0) return 8 + ShareLength(path, 8);
    std::size_t drive = DriveLength(path, 4);
    return drive > 0 ? 4 + drive : 4;
  }
  if (path.compare(0, 2, "//") == 0) return 2 + ShareLength(path, 2);
  if (std::size_t drive = DriveLength(path, 0)) return drive;
  return !path.empty() && path[0] == kSeparator ? 1 : 0;
}

bool FileNamesIgnoreCase() { return true; }

// GetLongPathNameW gives every component as the directory holds it (long
// names for short ones, the case of the disk), one lookup a component.
std::string SpelledOnDisk(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  DWORD n = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::wstring spelled(n, L'\0');
  n = ::GetLongPathNameW(wide.c_str(), &spelled[0], n);
  if (n == 0 || n >= spelled.size()) return path;
  spelled.resize(n);
  // The prefix SystemPath added for a long path goes again.
  if (path.compare(0, 4, "//?/") != 0 && path.compare(0, 4, "\\\\?\\") != 0) {
    if (spelled.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
      spelled = L"\\\\" + spelled.substr(8);
    } else if (spelled.compare(0, 4, L"\\\\?\\") == 0) {
      spelled = spelled.substr(4);
    }
  }
  for (wchar_t& c : spelled) {
    if (c == L'\\') c = L'/';
  }
  return Narrow(spelled);
}

}  // namespace platform

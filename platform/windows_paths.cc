// Path roots and name case on Windows.
#include "platform/paths.h"

#include <windows.h>

#include <vector>

#include "platform/ascii.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

bool IsDriveLetter(char c) { return IsAsciiLetter(c); }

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

namespace {

// The components of `path` after its root; false when there are none or
// one is "." or "..", which the spelling by handle cannot match up.
bool PlainComponents(const std::string& path, std::size_t root, std::vector<std::string>& parts) {
  parts = Components(path.substr(root));
  for (const std::string& part : parts)
    if (part == "." || part == "..") return false;
  return !parts.empty();
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  std::wstring wa = Widen(a), wb = Widen(b);
  return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                TRUE) == CSTR_EQUAL;
}

// The whole path as the disk spells it, from one open: the final path of
// the handle, whose last components replace the caller's when they are the
// same names in another case. False when they are not (a link or a short
// 8.3 name on the way), and the lookup goes name by name.
bool SpelledByHandle(const std::string& path, std::string& spelled) {
  const std::size_t root = RootLength(path);
  std::vector<std::string> parts;
  if (!PlainComponents(path, root, parts)) return false;
  HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  if (n >= buffer.size()) {
    buffer.assign(n + 1, L'\0');
    n = ::GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(handle);
  if (n == 0 || n >= buffer.size()) return false;
  buffer.resize(n);
  std::vector<std::string> finalParts;
  std::string final = Narrow(buffer);
  for (char& c : final)
    if (c == '\\') c = kSeparator;
  if (!PlainComponents(final, RootLength(final), finalParts) || finalParts.size() < parts.size()) return false;
  const std::size_t first = finalParts.size() - parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!SameNameIgnoringCase(parts[i], finalParts[first + i])) return false;
  spelled = path.substr(0, root);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) spelled += kSeparator;
    spelled += finalParts[first + i];
  }
  if (path.size() > root && path.back() == kSeparator) spelled += kSeparator;
  return true;
}

// Each component looked up on its own: FindFirstFileW on a name without
// wildcards gives that entry as the directory holds it (GetLongPathNameW
// would be one call, but wine leaves long names in it as given). Slow:
// each lookup reads a directory.
std::string SpelledByComponents(const std::string& path) {
  const std::size_t root = RootLength(path);
  std::string spelled = path.substr(0, root);
  std::size_t at = root;
  while (at < path.size()) {
    std::size_t end = path.find(kSeparator, at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != "." && part != "..") {
      WIN32_FIND_DATAW entry;
      HANDLE find = ::FindFirstFileW(SystemPath(spelled + part).c_str(), &entry);
      if (find != INVALID_HANDLE_VALUE) {
        part = Narrow(entry.cFileName);
        ::FindClose(find);
      }
    }
    spelled += part;
    if (end < path.size()) spelled += kSeparator;
    at = end + 1;
  }
  return spelled;
}

}  // namespace

std::string SpelledOnDisk(const std::string& path) {
  std::string spelled;
  return SpelledByHandle(path, spelled) ? spelled : SpelledByComponents(path);
}

}  // namespace platform

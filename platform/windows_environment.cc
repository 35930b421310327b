// The environment on Windows: read in UTF-16 and given back in UTF-8, so
// that a directory such as C:\Библия arrives intact whatever the code page.
#include <windows.h>

#include <vector>

#include "platform/environment.h"
#include "platform/windows_text.h"

namespace platform {

char PathListSeparator() { return ';'; }

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  std::wstring wideName = Widen(name);
  DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> value(needed);
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  return Narrow(std::wstring(value.data(), length));
}

}  // namespace platform

// Environment variables for a scope: setenv on POSIX systems, the wide
// calls on Windows (which the programs' reading goes through).
#include "tests/support/scoped_environment.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "platform/windows_text.h"
#endif

namespace testsupport {

namespace {

#ifdef _WIN32
// A first call without a buffer returns the size with the terminating null, the second the length
// without it: "abc" gives 4, then 3. A variable that exists but is empty gives 1 and then 0, so it
// comes back as "" and is told apart from a missing one.
std::optional<std::string> Get(const std::string& name) {
  std::wstring wide = platform::Widen(name);
  DWORD needed = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> value(needed);
  DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  return platform::Narrow(std::wstring(value.data(), length));
}

void Set(const std::string& name, const std::optional<std::string>& value) {
  std::wstring wide = platform::Widen(name);
  if (value) {
    SetEnvironmentVariableW(wide.c_str(), platform::Widen(*value).c_str());
  } else {
    // A null value deletes the variable, where an empty string would not ask for that.
    SetEnvironmentVariableW(wide.c_str(), nullptr);
  }
}
#else
std::optional<std::string> Get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void Set(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    // The 1 lets setenv replace a value that is already there.
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}
#endif

}  // namespace

// The old value is read in the initializer list, before the body changes the variable.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const std::string& name, const std::optional<std::string>& value)
    : name_(name), old_(Get(name)) {
  Set(name_, value);
}

// Scopes nested on one name must end in reverse order, or an inner value outlives them.
ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { Set(name_, old_); }

}  // namespace testsupport

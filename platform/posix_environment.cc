// The environment on POSIX systems: the bytes as they are.
#include <cstdlib>

#include "platform/environment.h"

namespace platform {

char PathListSeparator() { return ':'; }

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace platform

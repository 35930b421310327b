// An environment variable set (or removed) for the life of a scope, in the
// test process and so in the programs it starts; the old value comes back
// at the end.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironmentVariable {
 public:
  // value nullopt: the variable is removed for the scope.
  ScopedEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testsupport

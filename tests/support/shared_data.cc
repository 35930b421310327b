/*
 * Finds the corpora directory: a non-empty VP_SHARED_DATA decides alone, so a wrong path there
 * gives "" without a look beside the source tree.
 */
#include "tests/support/shared_data.h"

#include <cstdlib>

#include "platform/paths.h"

namespace testsupport {

std::string SharedDataDir() {
  const char* fromEnv = std::getenv("VP_SHARED_DATA");
  if (fromEnv != nullptr && *fromEnv != '\0') {
    return platform::IsDirectory(fromEnv) ? std::string(fromEnv) : std::string();
  }
  std::string beside = std::string(VP_SOURCE_DIR) + "/../shared/data";
  return platform::IsDirectory(beside) ? beside : std::string();
}

}  // namespace testsupport

#include "platform/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool MakeDirectory(const std::string& path) {
  errno = 0;
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path) {
  errno = 0;
  return ::rmdir(path.c_str()) == 0;
}

std::string LastErrorText() { return std::strerror(errno != 0 ? errno : EIO); }

}  // namespace platform

// Arguments on POSIX systems: the bytes given, which are the locale's.
#include "platform/arguments.h"

namespace platform {

void UseUtf8Arguments(int, char**) {}

}  // namespace platform

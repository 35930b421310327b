// For handlers on POSIX systems that end the process themselves (see
// posix_file_mapping.cc).
#pragma once

namespace platform {

// Does what a stop from outside does before the process ends: removes the
// registered files, undoes a replacement under way and restores the
// terminal. Safe in a signal handler.
void CleanUpBeforeExit();

}  // namespace platform

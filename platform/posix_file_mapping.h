// Read-only mappings of open files on POSIX systems (see
// FileHandle::MapReadOnly in file_system.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace platform {

// Maps the first `size` bytes of the open descriptor `fd`, guarded so that a
// read of bytes the file has lost since ends the process with `cutMessage`.
Status MapDescriptor(int fd, std::uint64_t size, const std::string& cutMessage, std::unique_ptr<FileMapping>& mapping);

}  // namespace platform

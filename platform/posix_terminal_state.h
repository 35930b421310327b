// The terminal settings that the clean-up puts back when the process is
// stopped while a key is read raw. POSIX builds only; used by the console.
#pragma once

#include <termios.h>

namespace platform {

void RememberTerminal(int fd, const struct termios& settings);
void ForgetTerminal();

}  // namespace platform

// The console input mode that the clean-up puts back when the process is
// stopped while a key is read raw. Windows builds only; used by the console.
#pragma once

namespace platform {

// `input` is the console input handle, `mode` the mode to restore.
void RememberConsoleMode(void* input, unsigned long mode);
void ForgetConsoleMode();

}  // namespace platform

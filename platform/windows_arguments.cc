// Arguments on Windows: the UTF-16 command line, in UTF-8.
#include "platform/arguments.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/windows_text.h"

namespace platform {

void UseUtf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  if (count == argc) {
    static std::vector<std::string> arguments;
    arguments.clear();
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    for (int i = 0; i < count; ++i) argv[i] = &arguments[static_cast<std::size_t>(i)][0];
  }
  ::LocalFree(wide);
}

}  // namespace platform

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

bool IsHelpArgument(const std::string& arg) { return arg == "-h" || arg == "--help" || arg == "/?"; }

std::string ArgumentProblem(const char* program, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    const std::size_t quote = arg.find('"');
    if (quote == std::string::npos) continue;
    // What was meant: the text up to the stray quote (an opening quote that
    // came through too is not part of it), without the trailing backslash.
    std::string meant = quote == 0 ? arg.substr(1) : arg;
    meant = meant.substr(0, meant.find('"'));
    while (!meant.empty() && meant.back() == '\\') meant.pop_back();
    return std::string(program) + ": the argument " + arg +
           " holds a quote: a backslash before a closing quote keeps the quote in the argument.\n" +
           "Drop the trailing backslash: \"" + meant + "\" in place of \"" + meant + "\\\"\n";
  }
  return std::string();
}

}  // namespace platform

// console_holder.exe <process id>: started without a window on a console
// of its own, it keeps that console alive until the test process (whose id
// it is given) has joined it and ends it. Should the test die first, it ends
// with it, or after ten minutes at the latest.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const DWORD testId = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  HANDLE test = ::OpenProcess(SYNCHRONIZE, FALSE, testId);
  if (test == nullptr) return 1;
  ::WaitForSingleObject(test, 10 * 60 * 1000);
  return 0;
}

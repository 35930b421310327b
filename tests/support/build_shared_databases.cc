// Makes the shared databases of the corpora tests once for a test run:
// build_shared_databases ROOT NAME... (see shared_databases.h). Without the
// corpora it makes nothing and succeeds, and the tests that need them skip.
#include <iostream>
#include <string>

#include "tests/support/shared_data.h"
#include "tests/support/shared_databases.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: build_shared_databases ROOT NAME...\n";
    return 2;
  }
  std::string corpora = testsupport::SharedDataDir();
  if (corpora.empty()) {
    std::cout << "real corpora not found (set VP_SHARED_DATA); nothing to build\n";
    return 0;
  }
  for (int i = 2; i < argc; ++i) {
    std::string error;
    if (!testsupport::BuildSharedDatabase(argv[1], argv[i], corpora, &error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  return 0;
}

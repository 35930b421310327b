// olbquery's commands run in-process, both output streams kept.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "query/olbquery.h"

namespace querytest {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

inline Result Query(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Result r;
  r.status = query::RunOlbquery(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace querytest

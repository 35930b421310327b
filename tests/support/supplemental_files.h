// SCHOLAR.WDS and SCHOLAR.XRF for a database, made by the built tallygen:
// the supplemental files a part-limited word search reads.
#pragma once

#include <string>

namespace testsupport {

// Runs tallygen on the database in `database` and leaves its word file and
// verse-map file as SCHOLAR.WDS and SCHOLAR.XRF in `outputDir` (the
// database directory itself when empty), whatever the database directory
// is called (tallygen names them after it). Returns "" on success, else
// what went wrong (tallygen's output included). The test target must
// depend on tallygen.
std::string WriteScholarFiles(const std::string& database, const std::string& outputDir = std::string());

}  // namespace testsupport

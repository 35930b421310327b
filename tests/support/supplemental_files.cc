/*
 * Runs tallygen on a database and then renames its two output files, working out their first names
 * from the last part of the database path. Problems come back as text, and an empty string means
 * success.
 */
#include "tests/support/supplemental_files.h"

#include <vector>

#include "platform/paths.h"
#include "tests/support/run_program.h"

namespace testsupport {

namespace {

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

}  // namespace

std::string WriteScholarFiles(const std::string& database, const std::string& outputDir) {
  std::string out = outputDir.empty() ? database : outputDir;
  std::vector<std::string> args = {database};
  if (!outputDir.empty()) args.push_back(outputDir);
  // No key is pressed: an existing output is kept, and the run fails.
  ProgramResult result = RunProgram(ProgramPath("tallygen"), args, std::string(), std::string());
  // Both output streams go into the message, so a failing test shows what tallygen said.
  if (result.exitCode != 0)
    return "tallygen exited with " + std::to_string(result.exitCode) + ":\n" + result.output + result.errors;
  std::string name = UpperCase(platform::FileNamePart(platform::StripTrailingSeparators(database)));
  // The files already have the wanted names. Otherwise "data/kjv/" gives KJV.WDS, which becomes
  // SCHOLAR.WDS.
  if (name == "SCHOLAR") return std::string();
  for (const char* extension : {".WDS", ".XRF"}) {
    std::string from = platform::JoinPath(out, name + extension);
    std::string to = platform::JoinPath(out, std::string("SCHOLAR") + extension);
    if (!platform::RenameFile(from, to)) return "cannot rename " + from + " to " + to;
  }
  return std::string();
}

}  // namespace testsupport

// The two new files of a build and how they come to be complete.
//
// The build writes into two temporary files beside the outputs (NAME.WDS.tmp
// and NAME.XRF.tmp), registered with the signal clean-up. Only when both are
// complete and on the disk do they replace the outputs, the verse-map file
// first and then the word file, an existing output kept under a backup name
// until both renames are done (platform/file_replacement.h). A build that is
// stopped or fails, and an Esc at a prompt, leave the existing outputs as
// they were, and never a file that looks complete.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/file_replacement.h"
#include "platform/files.h"

namespace wordindex {

struct OutputFiles {
  std::string wdsPath;  // the word file, e.g. /bible/scholar/SCHOLAR.WDS
  std::string xrfPath;  // the verse-map file beside it

  platform::FileReplacement replacement{".tmp", ".old"};
  // Declared after the replacement, so destroyed before its files are.
  std::unique_ptr<platform::BufferedWriter> wds;  // appends to NAME.WDS.tmp
  std::unique_ptr<platform::BufferedWriter> xrf;  // appends to NAME.XRF.tmp

  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
};

// Prints "Unable to create" with the path of a file that could not be
// created.
void ReportCreateFailure(const std::string& path, platform::Console& console);

// Creates the two temporary files beside the outputs and their writers.
// Prints "Unable to create" with the temporary file's path and returns false
// when one cannot be created.
bool OpenTemporaryFiles(OutputFiles& files, platform::Console& console);

// Flushes the writers and replaces both outputs with the temporary files. On
// a failure prints its message naming the output file, leaves the outputs
// as they were, removes the temporary files and returns false.
bool CommitOutputs(OutputFiles& files, platform::Console& console);

// Prints "Unable to write" for the output whose writer failed.
void ReportWriteFailure(const OutputFiles& files, platform::Console& console);

// Removes the temporary files (a failed build); the outputs are untouched.
void AbandonOutputs(OutputFiles& files);

}  // namespace wordindex

// The two new files of a build and how they come to be complete.
//
// Start-up creates the word file and the verse-map file empty, under the
// names a reader looks for. The build writes into two temporary files beside
// them, registered with the signal clean-up, and only when both are complete
// are they renamed over the empty files: the verse-map file first, then the
// word file, so that a reader finds either two complete files or a word file
// that is still empty. An interrupted or failed build never leaves a file
// that looks complete.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/files.h"

namespace wordindex {

struct OutputFiles {
  std::string wdsPath;  // the word file, e.g. /bible/scholar/SCHOLAR.WDS
  std::string xrfPath;  // the verse-map file beside it
  bool wdsCreated = false;  // the empty file was created by this run
  bool xrfCreated = false;

  std::string wdsTempPath;
  std::string xrfTempPath;
  platform::File wdsTemp;
  platform::File xrfTemp;
  std::unique_ptr<platform::BufferedWriter> wds;  // appends to wdsTemp
  std::unique_ptr<platform::BufferedWriter> xrf;  // appends to xrfTemp

  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  ~OutputFiles();
};

// Creates `path` as a new empty file; false when it cannot be created (it
// exists in any form, or the directory refuses it).
bool CreateEmptyFile(const std::string& path);

// Prints "Unable to create" with the path of a file that could not be
// created.
void ReportCreateFailure(const std::string& path, platform::Console& console);

// Creates the two temporary files beside the outputs and their writers.
// Prints "Unable to create" with the temporary file's path and returns false
// when one cannot be created.
bool OpenTemporaryFiles(OutputFiles& files, platform::Console& console);

// Flushes, syncs and closes both temporary files and renames them over the
// empty outputs. On a failure prints its message naming the output file,
// removes every new file and returns false.
bool CommitOutputs(OutputFiles& files, platform::Console& console);

// Prints "Unable to write" for the output whose writer failed.
void ReportWriteFailure(const OutputFiles& files, platform::Console& console);

// Removes the temporary files and the new empty outputs (a failed build).
void AbandonOutputs(OutputFiles& files);

}  // namespace wordindex

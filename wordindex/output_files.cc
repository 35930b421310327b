#include "wordindex/output_files.h"

#include "platform/paths.h"

namespace wordindex {

namespace {

// The message of a failed write, flush, sync or close: the disk is full as
// far as the user can tell.
void ReportDiskFull(const std::string& path, platform::Console& console) {
  console.Write(
      platform::Format("\a\nUnable to write %s\nMake sure the disk has room and restart.\n", path.c_str()));
}

void ReportReplaceFailure(const std::string& path, platform::Console& console) {
  console.Write(platform::Format("\a\nUnable to replace %s\nMake sure you have write access and restart.\n",
                                 path.c_str()));
}

bool FlushWriter(platform::BufferedWriter& writer) { return writer.Flush() && writer.Ok(); }

}  // namespace

void ReportCreateFailure(const std::string& path, platform::Console& console) {
  console.Write(platform::Format("\a\nUnable to create %s\nMake sure you have write access and restart.\n",
                                 path.c_str()));
}

bool OpenTemporaryFiles(OutputFiles& files, platform::Console& console) {
  // The verse-map file first: it is renamed into place first, so that
  // while the word file is not yet there a reader takes the index as not
  // built.
  platform::File* xrf = files.replacement.Add(files.xrfPath);
  if (xrf == nullptr) {
    ReportCreateFailure(platform::NumberedName(files.xrfPath, 0, ".tmp"), console);
    return false;
  }
  platform::File* wds = files.replacement.Add(files.wdsPath);
  if (wds == nullptr) {
    ReportCreateFailure(platform::NumberedName(files.wdsPath, 0, ".tmp"), console);
    return false;
  }
  files.wds = std::make_unique<platform::BufferedWriter>(*wds);
  files.xrf = std::make_unique<platform::BufferedWriter>(*xrf);
  return true;
}

void ReportWriteFailure(const OutputFiles& files, platform::Console& console) {
  bool wdsFailed = files.wds == nullptr || !files.wds->Ok();
  ReportDiskFull(wdsFailed ? files.wdsPath : files.xrfPath, console);
}

bool CommitOutputs(OutputFiles& files, platform::Console& console) {
  if (!FlushWriter(*files.wds)) {
    ReportDiskFull(files.wdsPath, console);
    AbandonOutputs(files);
    return false;
  }
  if (!FlushWriter(*files.xrf)) {
    ReportDiskFull(files.xrfPath, console);
    AbandonOutputs(files);
    return false;
  }
  files.wds.reset();
  files.xrf.reset();
  if (files.replacement.Commit()) return true;
  switch (files.replacement.FailedStep()) {
    case platform::ReplaceStep::kRename:
      ReportReplaceFailure(files.replacement.FailedTarget(), console);
      break;
    case platform::ReplaceStep::kSyncDirectory:
      ReportDiskFull(files.wdsPath, console);
      break;
    default:
      ReportDiskFull(files.replacement.FailedTarget(), console);
      break;
  }
  return false;
}

void AbandonOutputs(OutputFiles& files) {
  files.wds.reset();
  files.xrf.reset();
  files.replacement.Abandon();
}

}  // namespace wordindex

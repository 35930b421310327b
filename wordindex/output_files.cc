#include "wordindex/output_files.h"

#include "platform/cleanup.h"
#include "platform/paths.h"

namespace wordindex {

namespace {

// Temporary names tried beside an output: NAME.WDS.tmp, NAME.WDS.1.tmp, ...
// A name left by a killed run is skipped, never reused.
constexpr int kTemporaryNames = 100;

std::string TemporaryName(const std::string& path, int k) {
  return k == 0 ? path + ".tmp" : path + "." + std::to_string(k) + ".tmp";
}

bool CreateTemporary(const std::string& finalPath, std::string& tempPath, platform::File& file) {
  for (int k = 0; k < kTemporaryNames; ++k) {
    std::string name = TemporaryName(finalPath, k);
    if (platform::PathExists(name) || platform::IsSymbolicLink(name)) continue;
    // Registered before it exists, so that no moment is left in which a
    // signal would leave it behind.
    if (!platform::RegisterTemporaryFile(name)) return false;
    file = platform::File::CreateExclusive(name);
    if (file.IsOpen()) {
      tempPath = name;
      return true;
    }
    platform::ForgetTemporaryFile(name);
    return false;
  }
  return false;
}

void RemoveTemporary(std::string& tempPath, platform::File& file) {
  if (tempPath.empty()) return;
  if (file.IsOpen()) file.Close();
  platform::DeleteFile(tempPath);
  platform::ForgetTemporaryFile(tempPath);
  tempPath.clear();
}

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

// Makes one temporary file's contents durable and closes it.
bool FinishTemporary(platform::BufferedWriter& writer, platform::File& file) {
  bool ok = writer.Flush() && writer.Ok();
  ok = file.Sync() && ok;
  ok = file.Close() && ok;
  return ok;
}

}  // namespace

void ReportCreateFailure(const std::string& path, platform::Console& console) {
  console.Write(platform::Format("\a\nUnable to create %s\nMake sure you have write access and restart.\n",
                                 path.c_str()));
}

OutputFiles::~OutputFiles() {
  wds.reset();
  xrf.reset();
  RemoveTemporary(wdsTempPath, wdsTemp);
  RemoveTemporary(xrfTempPath, xrfTemp);
}

bool CreateEmptyFile(const std::string& path) {
  platform::File file = platform::File::CreateExclusive(path);
  if (!file.IsOpen()) return false;
  if (!file.Close()) {
    platform::DeleteFile(path);
    return false;
  }
  return true;
}

bool OpenTemporaryFiles(OutputFiles& files, platform::Console& console) {
  if (!CreateTemporary(files.wdsPath, files.wdsTempPath, files.wdsTemp)) {
    ReportCreateFailure(TemporaryName(files.wdsPath, 0), console);
    return false;
  }
  if (!CreateTemporary(files.xrfPath, files.xrfTempPath, files.xrfTemp)) {
    ReportCreateFailure(TemporaryName(files.xrfPath, 0), console);
    return false;
  }
  files.wds = std::make_unique<platform::BufferedWriter>(files.wdsTemp);
  files.xrf = std::make_unique<platform::BufferedWriter>(files.xrfTemp);
  return true;
}

void ReportWriteFailure(const OutputFiles& files, platform::Console& console) {
  bool wdsFailed = files.wds == nullptr || !files.wds->Ok();
  ReportDiskFull(wdsFailed ? files.wdsPath : files.xrfPath, console);
}

bool CommitOutputs(OutputFiles& files, platform::Console& console) {
  if (!FinishTemporary(*files.wds, files.wdsTemp)) {
    ReportDiskFull(files.wdsPath, console);
    AbandonOutputs(files);
    return false;
  }
  if (!FinishTemporary(*files.xrf, files.xrfTemp)) {
    ReportDiskFull(files.xrfPath, console);
    AbandonOutputs(files);
    return false;
  }
  // The verse-map file first: until the word file is in place, a reader
  // sees an empty word file and takes the index as not built.
  if (!platform::RenameFile(files.xrfTempPath, files.xrfPath)) {
    ReportReplaceFailure(files.xrfPath, console);
    AbandonOutputs(files);
    return false;
  }
  platform::ForgetTemporaryFile(files.xrfTempPath);
  files.xrfTempPath.clear();
  if (!platform::RenameFile(files.wdsTempPath, files.wdsPath)) {
    ReportReplaceFailure(files.wdsPath, console);
    AbandonOutputs(files);
    return false;
  }
  platform::ForgetTemporaryFile(files.wdsTempPath);
  files.wdsTempPath.clear();
  std::string dir = platform::DirectoryPart(files.wdsPath);
  if (!platform::SyncDirectory(dir.empty() ? "." : dir)) {
    ReportDiskFull(files.wdsPath, console);
    AbandonOutputs(files);
    return false;
  }
  return true;
}

void AbandonOutputs(OutputFiles& files) {
  files.wds.reset();
  files.xrf.reset();
  RemoveTemporary(files.wdsTempPath, files.wdsTemp);
  RemoveTemporary(files.xrfTempPath, files.xrfTemp);
  if (files.wdsCreated) platform::DeleteFile(files.wdsPath);
  if (files.xrfCreated) platform::DeleteFile(files.xrfPath);
  files.wdsCreated = false;
  files.xrfCreated = false;
}

}  // namespace wordindex

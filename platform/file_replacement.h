// Replacing a set of files together.
//
// The new contents of each target are written into a temporary file beside
// it, created exclusively and registered with the signal clean-up. Commit
// puts every temporary file on the disk, then puts them in place in the
// order they were added: an existing target is first moved aside under a
// backup name, then the temporary file takes the target's name. The backups
// stay until the last rename is done and the directories are synced; a
// failure on the way, or a stop (cleanup.h), puts every old file back and
// removes the new ones, so the targets are all old or all new. Only a kill
// that cannot be caught, landing between two renames, can leave some of
// each, its backups under their own names.
//
// Where the files' own format tells a half-done set from a whole one (a
// record-file pair whose old index still carries its modification marker),
// the set is replaced in turn instead: each temporary file is renamed
// straight over its target, and the directory is synced before the next
// rename, so the disk never holds a later file new and an earlier one old;
// nothing is kept to put back, and a failure or a kill leaves the targets
// renamed so far new.
//
// New files that must not replace anything are written under their own
// names instead: each is created exclusively (an existing file is never
// overwritten), registered with the clean-up, written and synced; a failure
// or a stop removes them all, and Commit only puts them and their
// directories on the disk and lets them be.
//
// The work goes through the file system in use (file_system.h), so a test
// can fail any step of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/status.h"

namespace platform {

// The step at which a replacement failed.
enum class ReplaceStep {
  kNone,
  kCreate,         // a temporary file could not be created
  kWrite,          // a temporary file could not be synced or closed
  kRename,         // a target could not be moved aside or replaced
  kSyncDirectory,  // the renames could not be put on the disk
};

enum class ReplaceMode {
  kTogether,  // all old or all new, through backups
  kInTurn,    // one after another, each rename on the disk before the next
  kNew,       // new files written under their own names, no rename
};

// A temporary file that could not be removed, and why.
struct LeftBehind {
  std::string path;
  Status reason;
};

class FileReplacement {
 public:
  // Temporary files are named TARGET + temporarySuffix and backups TARGET +
  // backupSuffix; where such a name exists (left by a run that was killed),
  // TARGET.1 + suffix, TARGET.2 + suffix, ... are tried, and the name found
  // is never reused.
  FileReplacement(std::string temporarySuffix, std::string backupSuffix,
                  ReplaceMode mode = ReplaceMode::kTogether);
  // Removes the temporary files of a replacement that was not committed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file that is to replace `target` (kNew: the
  // target itself) and returns it, open for writing; nullptr when it cannot
  // be created (FailedStep() is then kCreate and Failure() tells why).
  File* Add(const std::string& target);
  // The same with the temporary file's name given; an existing file of that
  // name makes it fail.
  File* AddNamed(const std::string& target, const std::string& temporary);

  std::size_t Count() const { return members_.size(); }
  const std::string& TemporaryPath(std::size_t i) const { return members_[i]->temporary; }

  // Syncs and closes temporary file i now, for a caller that reports a
  // failure of each file as it finishes writing it; Commit then leaves it
  // as it is. A failure is not recorded as the replacement's.
  Status Finish(std::size_t i);

  // Syncs and closes every temporary file (the caller has written all of
  // its data to them), renames them over their targets in the order they
  // were added, syncs the directories and removes the backups. On a failure
  // every target is as it was before, the temporary files are gone, and the
  // result tells why. (kInTurn: the targets renamed before the failure stay
  // new; kNew: no rename, and a failure removes the new files.)
  Status Commit();

  // Removes the temporary files; the targets are not touched. Those that
  // could not be removed are named by NotRemoved().
  void Abandon();
  const std::vector<LeftBehind>& NotRemoved() const { return notRemoved_; }

  // After a failure: the step and the target it concerned.
  ReplaceStep FailedStep() const { return failedStep_; }
  const std::string& FailedTarget() const { return failedTarget_; }
  const Status& Failure() const { return failure_; }

 private:
  struct Member {
    std::string target;
    std::string temporary;
    std::string backup;  // empty while the target did not exist
    File file;
    bool movedAside = false;  // the old target is under the backup name
    bool placed = false;      // the new file has the target's name
    bool finished = false;    // synced and closed by Finish
  };

  File* Keep(std::unique_ptr<Member> member);
  Status Fail(ReplaceStep step, const std::string& target, Status status);
  Status FinishFiles();
  Status ChooseBackups();
  Status PutInPlace(Member& member);
  Status SyncDirectories();
  Status CommitTogether();
  Status CommitInTurn();
  Status CommitNew();
  void PutBack();
  void RemoveBackups();

  std::string temporarySuffix_;
  std::string backupSuffix_;
  ReplaceMode mode_;
  std::vector<std::unique_ptr<Member>> members_;
  ReplaceStep failedStep_ = ReplaceStep::kNone;
  std::string failedTarget_;
  Status failure_;
  std::vector<LeftBehind> notRemoved_;
};

// TARGET + suffix for k = 0, else TARGET + "." + k + suffix.
std::string NumberedName(const std::string& target, int k, const std::string& suffix);

}  // namespace platform

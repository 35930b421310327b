#include "platform/file_replacement.h"

#include <set>
#include <utility>

#include "platform/cleanup.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace platform {

namespace {

// Names tried for one temporary file or backup before giving up.
constexpr int kNumberedNames = 100;

// The name exists in any form: a dangling link counts, it is not ours.
bool NameTaken(const std::string& path) { return PathExists(path) || IsSymbolicLink(path); }

std::string DirectoryOf(const std::string& path) {
  std::string dir = DirectoryPart(path);
  return dir.empty() ? std::string(".") : dir;
}

}  // namespace

std::string NumberedName(const std::string& target, int k, const std::string& suffix) {
  return k == 0 ? target + suffix : target + "." + std::to_string(k) + suffix;
}

FileReplacement::FileReplacement(std::string temporarySuffix, std::string backupSuffix, ReplaceMode mode)
    : temporarySuffix_(std::move(temporarySuffix)), backupSuffix_(std::move(backupSuffix)), mode_(mode) {}

FileReplacement::~FileReplacement() { Abandon(); }

File* FileReplacement::Add(const std::string& target) {
  if (mode_ == ReplaceMode::kNew) return AddNamed(target, target);
  for (int k = 0; k < kNumberedNames; ++k) {
    std::string name = NumberedName(target, k, temporarySuffix_);
    if (!NameTaken(name)) return AddNamed(target, name);
  }
  Fail(ReplaceStep::kCreate, target, Status::Failure("File exists"));
  return nullptr;
}

File* FileReplacement::AddNamed(const std::string& target, const std::string& temporary) {
  // Registered before it exists, so that no moment is left in which a
  // signal would leave it behind.
  if (!RegisterTemporaryFile(temporary)) {
    Fail(ReplaceStep::kCreate, target, Status::Failure("Too many temporary files"));
    return nullptr;
  }
  auto member = std::make_unique<Member>();
  member->target = target;
  member->temporary = temporary;
  member->file = File::CreateExclusive(temporary);
  if (!member->file.IsOpen()) {
    ForgetTemporaryFile(temporary);
    Fail(ReplaceStep::kCreate, target, member->file.OpenStatus());
    return nullptr;
  }
  return Keep(std::move(member));
}

File* FileReplacement::Keep(std::unique_ptr<Member> member) {
  members_.push_back(std::move(member));
  return &members_.back()->file;
}

Status FileReplacement::Fail(ReplaceStep step, const std::string& target, Status status) {
  failedStep_ = step;
  failedTarget_ = target;
  failure_ = status;
  return status;
}

void FileReplacement::Abandon() {
  for (auto& member : members_) {
    if (member->placed) continue;
    member->file.Close();
    Status removed = DeleteFile(member->temporary);
    if (!removed && PathExists(member->temporary)) notRemoved_.push_back({member->temporary, removed});
    ForgetTemporaryFile(member->temporary);
  }
  members_.clear();
}

Status FileReplacement::Finish(std::size_t i) {
  Member& member = *members_[i];
  Status status = member.file.Sync();
  Status closed = member.file.Close();
  if (status) status = closed;
  if (status) member.finished = true;
  return status;
}

// Each file is synced and closed; the first failure in the order of the
// set is the one reported. On the system's own file system the syncs wait
// on the disk together, so that it can put them there in one go; a file
// system a test puts in place takes its steps in order, one at a time.
Status FileReplacement::FinishFiles() {
  std::vector<Member*> open;
  for (auto& member : members_) {
    if (!member->finished) open.push_back(member.get());
  }
  std::vector<Status> results(open.size());
  auto finish = [&](unsigned i) {
    Status status = open[i]->file.Sync();
    Status closed = open[i]->file.Close();
    results[i] = status ? closed : status;
  };
  const unsigned count = static_cast<unsigned>(open.size());
  const bool together = count > 1 && &Files() == &RealFileSystem();
  if (together) RunInParallel(count, finish);
  for (unsigned i = 0; i < count; ++i) {
    if (!together) finish(i);
    if (!results[i]) return Fail(ReplaceStep::kWrite, open[i]->target, results[i]);
  }
  return Status();
}

// Names a backup for every target that exists and registers every target
// with the clean-up, all before the first rename.
Status FileReplacement::ChooseBackups() {
  std::set<std::string> chosen;
  for (auto& member : members_) {
    // A directory would be moved aside and left under the backup name,
    // which a file's removal cannot take away.
    if (IsDirectory(member->target))
      return Fail(ReplaceStep::kRename, member->target, Status::Failure("Is a directory"));
    if (NameTaken(member->target)) {
      for (int k = 0; k < kNumberedNames && member->backup.empty(); ++k) {
        std::string name = NumberedName(member->target, k, backupSuffix_);
        if (!NameTaken(name) && chosen.count(name) == 0) member->backup = name;
      }
      if (member->backup.empty()) return Fail(ReplaceStep::kRename, member->target, Status::Failure("File exists"));
      chosen.insert(member->backup);
    }
    if (!RegisterReplacedFile(member->target, member->backup))
      return Fail(ReplaceStep::kRename, member->target, Status::Failure("Too many files to replace"));
  }
  return Status();
}

Status FileReplacement::PutInPlace(Member& member) {
  if (!member.backup.empty()) {
    Status status = RenameFile(member.target, member.backup);
    if (!status) return Fail(ReplaceStep::kRename, member.target, status);
    member.movedAside = true;
  }
  Status status = RenameFile(member.temporary, member.target);
  if (!status) return Fail(ReplaceStep::kRename, member.target, status);
  member.placed = true;
  ForgetTemporaryFile(member.temporary);
  return Status();
}

Status FileReplacement::SyncDirectories() {
  std::set<std::string> synced;
  for (auto& member : members_) {
    std::string dir = DirectoryOf(member->target);
    if (!synced.insert(dir).second) continue;
    Status status = SyncDirectory(dir);
    if (!status) return Fail(ReplaceStep::kSyncDirectory, member->target, status);
  }
  return Status();
}

// Undoes the renames, the last first. A backup that cannot be put back
// stays under its name: it is never removed on this path.
void FileReplacement::PutBack() {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    Member& member = **it;
    if (member.movedAside) {
      if (RenameFile(member.backup, member.target)) member.movedAside = false;
    } else if (member.placed) {
      DeleteFile(member.target);
    }
    member.placed = false;
  }
  std::set<std::string> synced;
  for (auto& member : members_)
    if (synced.insert(DirectoryOf(member->target)).second) SyncDirectory(DirectoryOf(member->target));
}

void FileReplacement::RemoveBackups() {
  for (auto& member : members_)
    if (member->movedAside) DeleteFile(member->backup);
}

Status FileReplacement::Commit() {
  if (mode_ == ReplaceMode::kNew) return CommitNew();
  return mode_ == ReplaceMode::kInTurn ? CommitInTurn() : CommitTogether();
}

// The files stay registered until they and their names are on the disk: a
// failure or a stop before that removes every one.
Status FileReplacement::CommitNew() {
  Status status = FinishFiles();
  if (status) status = SyncDirectories();
  if (!status) {
    Abandon();
    return status;
  }
  for (auto& member : members_) ForgetTemporaryFile(member->temporary);
  members_.clear();
  return Status();
}

// Nothing is registered with the clean-up but the temporary files: a stop
// leaves what a kill leaves, the targets renamed so far new.
Status FileReplacement::CommitInTurn() {
  Status status = FinishFiles();
  for (std::size_t i = 0; status && i < members_.size(); ++i) {
    Member& member = *members_[i];
    status = PutInPlace(member);
    if (!status) break;
    status = SyncDirectory(DirectoryOf(member.target));
    if (!status) Fail(ReplaceStep::kSyncDirectory, member.target, status);
  }
  Abandon();
  return status;
}

Status FileReplacement::CommitTogether() {
  Status status = FinishFiles();
  if (status) status = ChooseBackups();
  for (std::size_t i = 0; status && i < members_.size(); ++i) status = PutInPlace(*members_[i]);
  if (status) status = SyncDirectories();
  if (!status) {
    PutBack();
    ForgetReplacedFiles();
    Abandon();
    return status;
  }
  // From here a stop keeps the new files: they are whole and on the disk.
  KeepReplacedFiles();
  RemoveBackups();
  ForgetReplacedFiles();
  members_.clear();
  return Status();
}

}  // namespace platform

// A scratch directory for one test, removed with everything in it.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() + "/" + relative.
  std::string operator/(const std::string& relative) const;

 private:
  std::string path_;
};

// Small file helpers for fixtures and checks.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // "" when missing
bool FileExists(const std::string& path);
void MakeDirectories(const std::string& path);
void RemoveTree(const std::string& path);

// Sets a file's modification time `seconds` before that of `reference`
// (after it for a negative count); false when either cannot be reached.
bool MakeOlderThan(const std::string& path, const std::string& reference, long seconds);

// Makes `dir` the process's working directory for its lifetime, then goes
// back to the one before.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string before_;
};

}  // namespace testsupport

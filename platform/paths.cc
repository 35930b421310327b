#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || ::stat(path.c_str(), &st) == 0;
}

// Splits a native path into its components (empty components dropped).
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == kSeparator) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// The name in `dir` that matches `name` ignoring case, or "".
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string();
  std::string found;
  while (struct dirent* entry = ::readdir(d)) {
    if (SameIgnoringCase(name, entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string NativeSeparators(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (IsSeparator(c)) c = kSeparator;
  return out;
}

std::string StripTrailingSeparators(const std::string& path) {
  std::string out = path;
  while (out.size() > 1 && IsSeparator(out.back())) out.pop_back();
  return out;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  std::string out = dir;
  if (!IsSeparator(out.back())) out += kSeparator;
  std::size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  return out + name.substr(skip);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return std::string();
  if (cut == 0) return std::string(1, kSeparator);
  return path.substr(0, cut);
}

std::string FileNamePart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string AbsolutePath(const std::string& path) {
  std::string native = NativeSeparators(path);
  std::string full;
  if (!native.empty() && native[0] == kSeparator) {
    full = native;
  } else {
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (cwd.size() > (1u << 20)) return native;
      cwd.resize(cwd.size() * 2);
    }
    full = JoinPath(cwd.data(), native);
  }
  std::vector<std::string> kept;
  for (const std::string& part : Components(full)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (const std::string& part : kept) out += kSeparator + part;
  return out.empty() ? std::string(1, kSeparator) : out;
}

std::string FindPath(const std::string& path) {
  std::string native = NativeSeparators(path);
  if (native.empty() || Exists(native)) return native;
  bool absolute = native[0] == kSeparator;
  std::string built = absolute ? std::string(1, kSeparator) : std::string();
  for (const std::string& part : Components(native)) {
    std::string candidate = built.empty() ? part : JoinPath(built, part);
    if (!Exists(candidate)) {
      std::string match = MatchInDirectory(built, part);
      if (match.empty()) return native;
      candidate = built.empty() ? match : JoinPath(built, match);
    }
    built = candidate;
  }
  // Keep a trailing separator the caller wrote.
  if (native.size() > 1 && native.back() == kSeparator && built.back() != kSeparator) built += kSeparator;
  return built;
}

std::string FindParentOf(const std::string& path) {
  std::string native = NativeSeparators(path);
  std::string dir = DirectoryPart(native);
  if (dir.empty()) return native;
  return JoinPath(FindPath(dir), FileNamePart(native));
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool IsReadWrite(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::int64_t FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool DeleteFile(const std::string& path) {
  if (FaultInjected(FileOp::Delete, path)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (FaultInjected(FileOp::Rename, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncDirectory(const std::string& dir) {
  if (FaultInjected(FileOp::Sync, dir)) return false;
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0;
}

std::optional<std::uint64_t> FreeSpace(const std::string& dir) {
  struct statvfs vfs;
  if (::statvfs(dir.empty() ? "." : dir.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

}  // namespace platform

/*
 * Edits path strings and asks the file system in use what they name. The string functions split,
 * join and rewrite paths without touching the disk; the others go through Files() and turn its
 * answers into plain values, where a failure becomes false, -1, nullopt or an empty result. The
 * lookup joins both halves: it keeps the root, then walks the components and swaps a name that
 * does not exist for a directory entry that matches it ignoring case. RootLength expects native
 * separators, so a path is converted before its root is measured. Nothing is remembered between
 * calls.
 */
#include "platform/paths.h"

#include <vector>

#include "platform/ascii.h"
#include "platform/file_system.h"

namespace platform {

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (AsciiCapital(a[i]) != AsciiCapital(b[i])) return false;
  }
  // Both must end together: "abc" against "ab" stops at i = 2 while a.size() is 3, so a mere
  // prefix does not match.
  return i == a.size() && b[i] == '\0';
}

// The name exists, as a file, a directory or a link (dangling or not).
bool Exists(const std::string& path) {
  FileInfo info;
  // A dangling link has the kind Missing but still occupies its name, so FindPath must not go
  // looking for another spelling.
  return Files().Stat(path, info) && (info.kind != FileKind::Missing || info.isLink);
}

FileInfo InfoOf(const std::string& path) {
  FileInfo info;
  // A failed look gives the same default value that PosixFileSystem::Stat gives for a missing
  // name, so the tests built on this have one case to handle.
  if (!Files().Stat(path, info)) info = FileInfo();
  return info;
}

// The name in `dir` that matches `name` ignoring case, or "".
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  // Directory listings leave these two out, so a search for them could not succeed.
  if (name == "." || name == "..") return name;
  std::vector<std::string> names;
  // The status is not needed: a directory that cannot be opened yields no names and so no match.
  Files().ListDirectory(dir, names);
  for (const std::string& entry : names)
    if (SameIgnoringCase(name, entry.c_str())) return entry;
  return std::string();
}

// `dir` followed by the component `name`; `dir` may be empty or a root.
std::string Extended(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // `dir` is all root here: "/" and "usr" give "/usr", and a drive "C:" with "x" gives "C:x",
  // which a separator would turn into another path.
  if (dir.size() == RootLength(dir)) return dir + name;
  return dir + kSeparator + name;
}

}  // namespace

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == kSeparator) {
      // `current` is empty at a leading or repeated separator: "/a//b" gives "a" and "b".
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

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
  // An absolute name is put below `dir` as well: "a/" and "/b" give "a/b".
  std::size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  return out + name.substr(skip);
}

std::string DirectoryPart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return std::string();
  std::size_t root = RootLength(NativeSeparators(path));
  // The separator that ends the root is part of it: for "/x" cut is 0 and root is 1, so "/" is
  // returned and not "". The rewrite swaps single characters, so the length also fits the path as
  // given.
  if (root > 0 && cut < root) return path.substr(0, root);
  return path.substr(0, cut);
}

std::string FileNamePart(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string AbsolutePath(const std::string& path) {
  std::string full = NativeSeparators(path);
  std::size_t root = RootLength(full);
  if (root == 1) {
    // "/" alone is the root of the current drive where paths have drives.
    std::string cwd;
    if (Files().CurrentDirectory(cwd)) {
      cwd = NativeSeparators(cwd);
      const std::size_t cwdRoot = RootLength(cwd);
      if (cwdRoot > 1) {
        // The root of the current directory ends in a separator that `full` already brings: "/x"
        // with "C:/work" becomes "C:" + "/x", and root becomes 3.
        full = cwd.substr(0, cwdRoot - 1) + full;
        root = cwdRoot;
      }
    }
  } else if (root == 0 || full[root - 1] != kSeparator) {
    // Relative, or relative to a drive ("C:x"): against the current
    // directory, when it is on that drive.
    std::string cwd;
    // With nothing to build on, the path comes back still relative, its "." and ".." unresolved.
    if (!Files().CurrentDirectory(cwd)) return full;
    cwd = NativeSeparators(cwd);
    if (root == 0) {
      full = JoinPath(cwd, full);
    } else if (SameIgnoringCase(full.substr(0, root), cwd.substr(0, root).c_str())) {
      // "C:x" with the current directory "C:/work" gives "C:/work/x".
      full = JoinPath(cwd, full.substr(root));
    } else {
      // On another drive the path starts at that drive's root: "D:x" gives "D:/x".
      full = full.substr(0, root) + kSeparator + full.substr(root);
    }
    // The root has changed with the prefix: "C:x" had 2, "C:/work/x" has 3.
    root = RootLength(full);
  }
  std::vector<std::string> kept;
  for (const std::string& part : Components(full.substr(root))) {
    if (part == ".") continue;
    if (part == "..") {
      // With nothing left to take back, ".." is dropped, so the result cannot climb above the
      // root: "/a/../../b" gives "/b".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out = full.substr(0, root);
  if (out.empty()) out = std::string(1, kSeparator);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += kept[i];
  }
  return out;
}

std::string FindPath(const std::string& path) {
  std::string native = NativeSeparators(path);
  if (native.empty()) return native;
  if (FileNamesIgnoreCase()) {
    // Any case finds the name, and nothing is found when it is missing: the
    // question is only how the disk spells it.
    return Exists(native) ? SpelledOnDisk(native) : native;
  }
  // The exact spelling wins, since names that differ only in case may lie side by side.
  if (Exists(native)) return native;
  const std::size_t root = RootLength(native);
  std::string built = native.substr(0, root);
  for (const std::string& part : Components(native.substr(root))) {
    std::string candidate = Extended(built, part);
    // A directory is listed only when it lacks the exact name, so components spelled correctly
    // cost one Stat each.
    if (!Exists(candidate)) {
      std::string match = MatchInDirectory(built, part);
      if (match.empty()) return native;
      candidate = Extended(built, match);
    }
    built = candidate;
  }
  // Keep a trailing separator the caller wrote.
  if (native.size() > root && native.back() == kSeparator && built.back() != kSeparator) built += kSeparator;
  return built;
}

std::string FindParentOf(const std::string& path) {
  std::string native = NativeSeparators(path);
  std::string dir = DirectoryPart(native);
  if (dir.empty()) return native;
  // With a directory "logs" on a case-sensitive disk, "LOGS/New.txt" gives "logs/New.txt" even if
  // "logs/new.txt" exists.
  return JoinPath(FindPath(dir), FileNamePart(native));
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  // A listing that breaks off may have left some names behind; a caller gets the whole directory
  // or nothing.
  if (!Files().ListDirectory(dir, names)) names.clear();
  return names;
}

// Unlike Exists, this is false for a dangling link: the kind describes what the link leads to.
bool PathExists(const std::string& path) { return InfoOf(path).kind != FileKind::Missing; }

bool IsDirectory(const std::string& path) { return InfoOf(path).kind == FileKind::Directory; }

bool IsRegularFile(const std::string& path) { return InfoOf(path).kind == FileKind::Regular; }

bool IsSymbolicLink(const std::string& path) { return InfoOf(path).isLink; }

bool IsReadable(const std::string& path) { return Files().CheckAccess(path, OpenMode::ReadOnly).Ok(); }

bool IsReadWrite(const std::string& path) { return Files().CheckAccess(path, OpenMode::ReadWrite).Ok(); }

std::string ResolvedPath(const std::string& path) {
  std::string resolved;
  if (!Files().ResolvedPath(path, resolved)) resolved.clear();
  return resolved;
}

std::int64_t FileSize(const std::string& path) {
  FileInfo info;
  // Stat succeeds for a missing name and reports it through the kind, so both tests are needed.
  if (!Files().Stat(path, info) || info.kind == FileKind::Missing) return -1;
  return static_cast<std::int64_t>(info.size);
}

std::optional<std::int64_t> ModificationTime(const std::string& path) {
  FileInfo info;
  if (!Files().Stat(path, info) || info.kind == FileKind::Missing) return std::nullopt;
  return info.modified;
}

FileStamp StampOf(const std::string& path) {
  FileInfo info;
  FileStamp stamp;
  if (!Files().Stat(path, info) || info.kind == FileKind::Missing) return stamp;
  stamp.size = static_cast<std::int64_t>(info.size);
  stamp.modified = info.modified;
  // A flag of its own is needed because -1 is also a real time, one second before 1970.
  stamp.known = true;
  return stamp;
}

Status DeleteFile(const std::string& path) { return Files().Delete(path); }

Status RenameFile(const std::string& from, const std::string& to) { return Files().Rename(from, to); }

Status SyncDirectory(const std::string& dir) { return Files().SyncDirectory(dir); }

std::optional<std::uint64_t> FreeSpace(const std::string& dir) {
  std::uint64_t bytes = 0;
  // nullopt and not 0, so that a full disk differs from a failed question.
  if (!Files().FreeSpace(dir, bytes)) return std::nullopt;
  return bytes;
}

}  // namespace platform

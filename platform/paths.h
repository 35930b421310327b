// Paths: separators, case-insensitive lookup, file tests, delete, rename and
// free space, over the file system in use (file_system.h).
//
// Arguments may separate components with '/' or '\'; the paths formed here use
// '/', which every supported system takes. On a case-sensitive file system a
// name that does not exist exactly is looked up component by component,
// ignoring ASCII case; where the file system itself ignores case (Windows)
// the lookup returns the names as they are spelled on the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

constexpr char kSeparator = '/';

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length of the root at the start of a path with native separators: 0
// for a relative path, 1 for "/". On Windows also a drive ("C:/", or "C:"
// before a path relative to that drive's current directory), a share
// ("//server/share/") and the same after the "//?/" prefix.
std::size_t RootLength(const std::string& path);

// The components of a path with native separators (empty ones dropped).
std::vector<std::string> Components(const std::string& path);

// True when the file system takes names without regard to case.
bool FileNamesIgnoreCase();

// An existing path with each component as it is spelled on the disk, where
// the file system ignores case; elsewhere, and when it cannot be told, the
// path as given.
std::string SpelledOnDisk(const std::string& path);

// Rewrites every '/' and '\' as the native separator.
std::string NativeSeparators(const std::string& path);

// The path with trailing separators removed (a lone root stays).
std::string StripTrailingSeparators(const std::string& path);

// dir + separator + name; no separator is doubled.
std::string JoinPath(const std::string& dir, const std::string& name);

// The part before the last separator ("" when there is none; the root for a
// file in the root, "/" or "C:/").
std::string DirectoryPart(const std::string& path);
// The part after the last separator.
std::string FileNamePart(const std::string& path);

// The path made absolute against the current directory, with "." and ".."
// components resolved lexically. Separators become native.
std::string AbsolutePath(const std::string& path);

// Finds an existing file or directory: the path itself when it exists,
// otherwise the path whose components match case-insensitively (the first
// match in directory order when several do). Returns the native-separator
// form of the path unchanged when nothing matches, so that a later open fails
// with the name the user gave.
std::string FindPath(const std::string& path);

// The same for a path that is about to be created: the directory part is
// found as above, the file name is kept exactly as given.
std::string FindParentOf(const std::string& path);

// The names in a directory, in directory order, without "." and "..";
// empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& dir);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// The path exists and is a symbolic link (not followed).
bool IsSymbolicLink(const std::string& path);
bool IsReadable(const std::string& path);
bool IsReadWrite(const std::string& path);
// The file that a path names with every symbolic link resolved, as an
// absolute path; empty when the path leads to nothing (a dangling link).
std::string ResolvedPath(const std::string& path);
// The size of a file from its status, or -1.
std::int64_t FileSize(const std::string& path);
// The time of the last change of a file, in seconds since 1970 (UTC); none
// when the path names nothing or cannot be examined.
std::optional<std::int64_t> ModificationTime(const std::string& path);
// FileSize and ModificationTime from one look at the file's status, for a
// caller that needs both: -1 for each when the path names nothing or cannot
// be examined.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modified = -1;
  bool known = false;  // false: the path names nothing or cannot be examined
};
FileStamp StampOf(const std::string& path);

Status DeleteFile(const std::string& path);
// Replaces `to` atomically when it exists.
Status RenameFile(const std::string& from, const std::string& to);
// Flushes a directory's entries (after a rename) to the disk.
Status SyncDirectory(const std::string& dir);

// Bytes available to this user on the file system that holds `dir`;
// nullopt when it cannot be told.
std::optional<std::uint64_t> FreeSpace(const std::string& dir);

}  // namespace platform

/*
 * Turns fuzz input bytes into files on disk and ends the process when a check fails. One static
 * string holds the scratch root: ScratchDirectory fills it on first use, FreshDirectory empties
 * and remakes a child below it, and RemoveScratch deletes the whole tree, either at normal exit or
 * from Check.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fuzzsupport {

namespace {

// Built before ScratchDirectory registers RemoveScratch, so at exit the handler runs before this
// string is destroyed.
std::string& ScratchPath() {
  static std::string path;
  return path;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void RemoveTree(const std::string& path) {
  // FTW_DEPTH visits a directory after its contents, so remove() finds it empty; FTW_PHYS keeps
  // the walk from following links out of the tree.
  if (!path.empty()) ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void RemoveScratch() { RemoveTree(ScratchPath()); }

}  // namespace

std::vector<std::string> CutPieces(const std::uint8_t* data, std::size_t size, std::size_t maxPieces) {
  std::vector<std::string> pieces;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t from = 0;
  // Keeps room for the remainder: with maxPieces 2, "a#VP#b#VP#c" gives "a" and "b#VP#c". Empty
  // input gives one empty piece.
  while (pieces.size() + 1 < maxPieces) {
    std::size_t at = input.find(kCut, from, kCutSize);
    if (at == std::string::npos) break;
    pieces.push_back(input.substr(from, at - from));
    from = at + kCutSize;
  }
  pieces.push_back(input.substr(from));
  return pieces;
}

std::string JoinPieces(const std::vector<std::string>& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Check(pieces[i].find(kCut) == std::string::npos, "a piece holds the cut itself and would be cut apart");
    if (i > 0) out += kCut;
    out += pieces[i];
  }
  return out;
}

const std::string& ScratchDirectory() {
  std::string& path = ScratchPath();
  if (path.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vpfuzz.XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = buffer.data();
    std::atexit(RemoveScratch);
  }
  return path;
}

std::string FreshDirectory(const std::string& name) {
  std::string path = ScratchDirectory() + "/" + name;
  RemoveTree(path);
  MakeDirectories(path);
  return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so the check below also sees a write that fails late.
  out.close();
  Check(static_cast<bool>(out), "cannot write the fixture file " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeDirectories(const std::string& path) {
  std::string built;
  // Runs one step past the end to make the last component: "/a/b" makes "/a", then "/a/b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if ((i == path.size() || path[i] == '/') && !built.empty()) ::mkdir(built.c_str(), 0777);
    if (i < path.size()) built += path[i];
  }
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptors() {
  // The listing's own descriptor is open while it is read: count it out.
  return static_cast<int>(ListDirectory("/proc/self/fd").size()) - 1;
}

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  // abort() skips atexit handlers, so the tree is removed here.
  RemoveScratch();
  std::abort();
}

}  // namespace fuzzsupport

#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The paths of the tests are UTF-8 on every system.
fs::path FsPath(const std::string& path) { return fs::u8path(path); }

std::string Utf8(const fs::path& path) {
  std::string text = path.generic_u8string();
  return text;
}

}  // namespace

TempDir::TempDir() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') base = FsPath(tmpdir);
  if (error && base.empty()) base = "/tmp";
  std::mt19937_64 random(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         reinterpret_cast<std::uintptr_t>(this));
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("vptest." + std::to_string(random() % 1000000000u));
    if (fs::create_directory(candidate, error)) {
      path_ = Utf8(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch directory in " + Utf8(base));
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(FsPath(path), error));
}

void MakeDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(FsPath(path), error);
}

// One pass, each entry removed once, what fails left in place: on Windows a
// file still open (a test that keeps a database open past its directory)
// cannot go until it is closed, and the standard library's remove_all
// tries it again and again.
void RemoveTree(const std::string& path) {
  std::error_code error;
  const fs::path root = FsPath(path);
  const fs::file_status status = fs::symlink_status(root, error);
  if (error || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    std::vector<std::string> children;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
      children.push_back(Utf8(it->path()));
    for (const std::string& child : children) RemoveTree(child);
  }
  if (fs::remove(root, error) || !fs::is_regular_file(status)) return;
  // Windows removes no file with the read-only attribute, which the tests of
  // protection set; write permission clears it.
  fs::permissions(root, fs::perms::owner_write, fs::perm_options::add, error);
  fs::remove(root, error);
}

bool MakeOlderThan(const std::string& path, const std::string& reference, long seconds) {
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(FsPath(reference), error);
  if (error) return false;
  fs::last_write_time(FsPath(path), time - std::chrono::seconds(seconds), error);
  return !error;
}

WorkingDirectory::WorkingDirectory(const std::string& dir) {
  std::error_code error;
  before_ = Utf8(fs::current_path(error));
  fs::current_path(FsPath(dir), error);
  if (error) throw std::runtime_error("cannot enter " + dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code error;
  fs::current_path(FsPath(before_), error);
}

}  // namespace testsupport

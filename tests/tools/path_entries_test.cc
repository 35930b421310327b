// The installer's changes to a PATH: its directory added once and taken out
// again, the other entries kept byte for byte, whatever the length.
#include "tools/search_path/path_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kDir[] = "C:\\Program Files\\vellumprep\\bin";

TEST(PathEntries, AddAndRemove) {
  struct Case {
    const char* name;
    std::string path;
    std::string added;    // WithEntry
    std::string removed;  // WithoutEntry of `added`
  };
  const Case cases[] = {
      {"empty", "", kDir, ""},
      {"one entry", "C:\\Windows", std::string("C:\\Windows;") + kDir, "C:\\Windows"},
      {"ending in ;", "C:\\Windows;", std::string("C:\\Windows;") + kDir, "C:\\Windows"},
      {"already there, another case and a trailing \\",
       "C:\\Windows;c:\\program files\\VELLUMPREP\\bin\\;%SystemRoot%\\system32",
       "C:\\Windows;c:\\program files\\VELLUMPREP\\bin\\;%SystemRoot%\\system32",
       "C:\\Windows;%SystemRoot%\\system32"},
      {"with / for \\", "C:/Program Files/vellumprep/bin", "C:/Program Files/vellumprep/bin", ""},
      {"empty entries kept", "A;;B", std::string("A;;B;") + kDir, "A;;B"},
      {"a longer name is another entry", "C:\\Program Files\\vellumprep\\bin2",
       std::string("C:\\Program Files\\vellumprep\\bin2;") + kDir, "C:\\Program Files\\vellumprep\\bin2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string added = searchpath::WithEntry(c.path, kDir);
    EXPECT_EQ(added, c.added);
    EXPECT_TRUE(searchpath::HasEntry(added, kDir));
    const std::string removed = searchpath::WithoutEntry(added, kDir);
    EXPECT_EQ(removed, c.removed);
    EXPECT_FALSE(searchpath::HasEntry(removed, kDir));
  }
}

// A PATH far longer than the 1024 characters an installer's own strings
// hold comes back whole.
TEST(PathEntries, LongPathIsNeverCut) {
  std::string path;
  for (int i = 0; path.size() < 40000; ++i) path += "D:\\Tools\\package number " + std::to_string(i) + ";";
  path.pop_back();
  const std::string added = searchpath::WithEntry(path, kDir);
  EXPECT_EQ(added, path + ";" + kDir);
  EXPECT_EQ(searchpath::WithoutEntry(added, kDir), path);
}

}  // namespace

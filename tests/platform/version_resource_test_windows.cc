// Every Windows program carries its version resource: the product, what the
// program does, the version it reports with --version, and the licence.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/version.h"
#include "platform/windows_text.h"
#include "tests/support/run_program.h"

namespace {

// A string of the resource's US English block; "" when there is none.
std::string VersionString(const std::vector<char>& info, const char* name) {
  const std::wstring key = L"\\StringFileInfo\\040904B0\\" + platform::Widen(name);
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return std::string();
  return platform::Narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

TEST(VersionResource, EveryProgramHasOne) {
  std::stringstream names(VP_PROGRAM_NAMES);
  std::string program;
  int checked = 0;
  while (std::getline(names, program, ',')) {
    SCOPED_TRACE(program);
    ++checked;
    const std::wstring path = platform::SystemPath(testsupport::ProgramPath(program));
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionString(info, "ProductName"), "vellumprep");
    EXPECT_EQ(VersionString(info, "ProductVersion"), std::string(platform::kProgramVersion));
    EXPECT_EQ(VersionString(info, "FileVersion"), std::string(platform::kProgramVersion));
    EXPECT_EQ(VersionString(info, "OriginalFilename"), program + ".exe");
    EXPECT_NE(VersionString(info, "FileDescription"), "");
    EXPECT_NE(VersionString(info, "LegalCopyright").find("MIT License"), std::string::npos);
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

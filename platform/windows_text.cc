/*
 * Converts text between UTF-8 and UTF-16 and builds on that the forms Windows calls need. Widen
 * and Narrow each ask for the length first and then convert into a string of that size.
 * ConsoleWiden, SystemPath and SystemErrorText go through them, so an empty or failed conversion
 * reaches these as an empty string.
 */
#include "platform/windows_text.h"

#include <windows.h>

#include <vector>

namespace platform {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

namespace {

bool IsContinuation(const std::string& bytes, std::size_t at) {
  return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there
// (overlong forms, surrogates and values past U+10FFFF are not valid).
std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t at) {
  const unsigned lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte has a narrower range after some leads. E0 80 and F0 80 would be overlong,
  // ED A0 would begin a surrogate, and F4 90 would give U+110000, one past the last character.
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(bytes, at + i)) return 0;
  return length;
}

// Paths shorter than this pass as they are; the classic limit is 260
// characters including the file name a caller may still append.
constexpr std::size_t kShortPath = 240;

}  // namespace

std::wstring ConsoleWiden(const std::string& bytes, unsigned codePage) {
  std::wstring wide;
  std::size_t runStart = 0;  // the run of valid UTF-8 not yet converted
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length > 0) {
      at += length;
      continue;
    }
    // With "a", B2, "b", the run "a" is converted here, B2 goes through the code page alone, and
    // runStart moves to "b", which the call after the loop converts.
    wide += Widen(bytes.substr(runStart, at - runStart));
    wchar_t shown = 0xFFFD;
    if (::MultiByteToWideChar(codePage, 0, &bytes[at], 1, &shown, 1) != 1) shown = 0xFFFD;
    wide += shown;
    runStart = ++at;
  }
  wide += Widen(bytes.substr(runStart));
  return wide;
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.size() < kShortPath || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // With no buffer the call returns the size including the terminating zero, and with one that
  // fits, the length without it. So a second result of full.size() or more means the path grew in
  // between, and the unprefixed path is returned.
  DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::vector<wchar_t> full(n + 1);
  n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return wide;
  std::wstring absolute(full.data(), n);
  // The prefix turns off the system's own handling of relative parts, so it goes on the absolute
  // path only. A share loses its two leading backslashes: \\server\share becomes
  // \\?\UNC\server\share.
  if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (n > 0 && text != nullptr) reason = Narrow(std::wstring(text, n));
  // The system allocated this buffer, so it must be released with LocalFree, after Narrow has
  // copied the text out.
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "Windows error " + std::to_string(code);
  return reason;
}

}  // namespace platform

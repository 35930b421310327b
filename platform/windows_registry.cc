/*
 * Keeps the Path value of one of two environment keys, which RootOf and KeyOf pick from the scope.
 * The value is UTF-16 in the registry and UTF-8 for the caller, so reads end in Narrow and writes
 * begin with Widen. Both functions close the key before they judge the value call's status, so
 * failures there leave no handle open.
 */
#include "platform/windows_registry.h"

#include <windows.h>

#include <vector>

#include "platform/windows_text.h"

namespace platform {

namespace {

HKEY RootOf(PathScope scope) { return scope == PathScope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

const wchar_t* KeyOf(PathScope scope) {
  return scope == PathScope::kMachine ? L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
                                      : L"Environment";
}

}  // namespace

bool ReadStoredPath(PathScope scope, std::string& value, std::string& error) {
  value.clear();
  HKEY key = nullptr;
  LONG status = ::RegOpenKeyExW(RootOf(scope), KeyOf(scope), 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) {
    error = SystemErrorText(static_cast<unsigned long>(status));
    return false;
  }
  // First the size, then the value; it may grow in between: ask again
  // until it fits.
  std::vector<wchar_t> buffer;
  DWORD type = 0;
  DWORD bytes = 0;
  status = ::RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes);
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    // Two spare characters leave room for an odd byte count, which the division rounds down: 7
    // bytes give 3 + 2 = 5 characters, or 10 bytes. The call takes bytes as the capacity and
    // returns the size of the data, from which another round starts.
    buffer.assign(bytes / sizeof(wchar_t) + 2, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = ::RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status == ERROR_SUCCESS) break;
  }
  ::RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) {
    error = SystemErrorText(static_cast<unsigned long>(status));
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    error = "the stored PATH is not text";
    return false;
  }
  // A registry string may be stored with or without its terminating zero, so the length comes from
  // bytes and the loop drops trailing zeros.
  std::wstring text(buffer.data(), bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  value = Narrow(text);
  return true;
}

bool WriteStoredPath(PathScope scope, const std::string& value, std::string& error) {
  HKEY key = nullptr;
  LONG status = ::RegCreateKeyExW(RootOf(scope), KeyOf(scope), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    error = SystemErrorText(static_cast<unsigned long>(status));
    return false;
  }
  const std::wstring wide = Widen(value);
  // The size is in bytes and includes the terminating zero: 10 characters are stored as 22 bytes.
  status = ::RegSetValueExW(key, L"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    error = SystemErrorText(static_cast<unsigned long>(status));
    return false;
  }
  // Explorer, and the consoles started from it, read the new PATH.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, &result);
  // The value is stored by now, so a broadcast that times out still counts as success.
  return true;
}

}  // namespace platform

// Text at the Windows system calls: the programs keep paths and messages in
// UTF-8, the wide-character calls take UTF-16. Windows builds only.
#pragma once

#include <string>

namespace platform {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring Widen(const std::string& text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(const std::wstring& text);

// Text for a console whose code page is `codePage`: every valid UTF-8
// sequence as the character it encodes, and every other byte as the code
// page shows it (0xB2 of code page 437 is a shade), never lost.
std::wstring ConsoleWiden(const std::string& bytes, unsigned codePage);

// A path for the wide file calls: separators made '\', and a path too long
// for the classic limit made absolute and given the "\\?\" prefix (or
// "\\?\UNC\" for a share), so that no length limit applies.
std::wstring SystemPath(const std::string& path);

// The system's wording of a GetLastError() code, in UTF-8, without the
// trailing line end and full stop.
std::string SystemErrorText(unsigned long code);

}  // namespace platform

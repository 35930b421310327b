// Letters and case over ASCII only. The database files, module files and
// record pairs change case in 'A'..'Z' and 'a'..'z' alone, whatever the
// locale: bytes from 0x80 up are never letters here and never change.
#pragma once

namespace platform {

inline bool IsAsciiSmall(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsAsciiCapital(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsAsciiLetter(char c) { return IsAsciiSmall(c) || IsAsciiCapital(c); }
inline char AsciiCapital(char c) { return IsAsciiSmall(c) ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiSmall(char c) { return IsAsciiCapital(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace platform

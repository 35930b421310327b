/*
 * Edits a ';'-separated list of directories as plain text: entries are compared in a normalised
 * form, but copied in their original spelling.
 */
#include "tools/search_path/path_entries.h"

#include <cstddef>

namespace searchpath {

namespace {

std::string Normalised(const std::string& entry) {
  std::string out;
  for (char c : entry) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

bool SameEntry(const std::string& entry, const std::string& dir) {
  const std::string a = Normalised(entry);
  // An entry that normalises to nothing, such as the gap in 'a;;b' or a lone '\', matches no
  // `dir`, so WithoutEntry keeps it.
  return !a.empty() && a == Normalised(dir);
}

}  // namespace

bool HasEntry(const std::string& path, const std::string& dir) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(';', start);
    if (SameEntry(path.substr(start, end == std::string::npos ? std::string::npos : end - start), dir)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string WithEntry(const std::string& path, const std::string& dir) {
  if (HasEntry(path, dir)) return path;
  if (path.empty()) return dir;
  // A closing ';' serves as the separator: 'a;' with 'b' gives 'a;b'.
  return path.back() == ';' ? path + dir : path + ';' + dir;
}

std::string WithoutEntry(const std::string& path, const std::string& dir) {
  std::string out;
  // Tells whether an entry was kept; out.empty() could not, as ';a' keeps an empty entry first and
  // must come back as ';a'.
  bool first = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(';', start);
    const std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!SameEntry(entry, dir)) {
      if (!first) out += ';';
      out += entry;
      first = false;
    }
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

}  // namespace searchpath

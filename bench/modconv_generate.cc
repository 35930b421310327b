// Writes full-size V6 module trees from the real corpora for the modconv
// benchmark:
//   <out>/lex     HEBREW and GREEK from Strong's lexicons   (file type 1)
//   <out>/kjv     NOTES from the KJV, one note per verse     (file type 4)
//   <out>/topics  TOPICS from Nave's Topical Bible           (file type 6)
#include <cstdio>
#include <string>

#include "tests/support/v6_module_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: modconv_bench_generate <corpus dir> <output dir>\n");
    return 2;
  }
  const std::string data = argv[1], out = argv[2];
  using testsupport::V6ModuleWriter;
  const auto hebrew = testsupport::ReadDollarCorpus(data + "/strongs-hebrew.txt", true);
  const auto greek = testsupport::ReadDollarCorpus(data + "/strongs-greek.txt", true);
  const auto verses = testsupport::ReadVerseCorpus(data + "/kjv.tsv");
  const auto topics = testsupport::ReadDollarCorpus(data + "/naves.txt", false);
  if (hebrew.empty() || greek.empty() || verses.empty() || topics.empty()) {
    std::fprintf(stderr, "modconv_bench_generate: corpora not found in %s\n", data.c_str());
    return 1;
  }
  V6ModuleWriter h(out + "/lex", "HEBREW", 'H');
  h.AddEntries(hebrew);
  h.Write();
  V6ModuleWriter g(out + "/lex", "GREEK", 'G');
  g.AddEntries(greek);
  g.Write();
  V6ModuleWriter v(out + "/kjv", "NOTES", 'V');
  v.AddEntries(verses);
  v.Write();
  V6ModuleWriter t(out + "/topics", "TOPICS", 'T');
  t.AddEntries(topics);
  t.Write();
  return 0;
}

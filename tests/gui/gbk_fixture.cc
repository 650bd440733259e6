/*
 * Writes a dictionary, word pairs, tag statistics, empty role files and a stop word list, all
 * small enough to check by hand, and hands out short documents built mostly from those words. The
 * same tag numbers run through the dictionary and the statistics, so a new tag belongs in both.
 * Writing stops at the first file that fails, and the files already written stay behind.
 */
#include "tests/gui/gbk_fixture.h"

#include <cstdio>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

bool WriteText(const std::string& path, const std::string& text,
               std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = path + ": cannot be created";
    return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands left of && so that the file is closed even after a short write; its result
  // counts because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteGuiTestData(const std::string& dataDir, std::string* error) {
  const int kBegin = 1;
  const int kEnd = 4;
  const int kD = TagHandle('d');
  const int kR = TagHandle('r');
  const std::vector<WordRecord> core = {
      {"始##始", kBegin, 50}, {"末##末", kEnd, 50},
      {"我们", kR, 60},       {"喜欢", kTagV, 40},
      {"中国", kTagNs, 100},  {"人民", kTagN, 80},
      {"中", kTagN, 10},      {"国", kTagN, 10},
      {"人", kTagN, 20},      {"的", kTagU, 200},
      {"了", kTagU, 100},     {"是", kTagV, 150},
      {"很", kD, 30},         {"好", kTagA, 30},
      {"。", kTagW, 300},     {"，", kTagW, 300},
  };
  if (!WriteDictionary(core, dataDir + "/coreDict.dct", error)) return false;

  // Each key joins two texts of the core dictionary with '@'. Most pairs follow document 0, such
  // as 我们@喜欢 from its first line and 很@好 from its second.
  const std::vector<WordRecord> bigrams = {
      {"始##始@我们", 0, 5}, {"我们@喜欢", 0, 5},  {"喜欢@中国", 0, 4},
      {"中国@人民", 0, 6},   {"人民@很", 0, 2},    {"很@好", 0, 3},
      {"好@末##末", 0, 2},   {"。@末##末", 0, 6},
  };
  if (!WriteDictionary(bigrams, dataDir + "/BigramDict.dct", error)) {
    return false;
  }

  // Tags in ascending order; every transition seen once, so the tagger has
  // no zero rows to trip over.
  std::vector<int> tags = {kBegin, kEnd, kTagA, kD,   kTagN,
                           kTagNs, kR,   kTagU, kTagV, kTagW};
  const int n = static_cast<int>(tags.size());
  ContextRecord record;
  record.key = 0;
  // With n = 10 tags of frequency 10 the total is 100, and the transitions are a 10 x 10 table
  // stored flat.
  record.tagFrequencies.assign(n, 10);
  record.totalFrequency = 10 * n;
  record.transitions.assign(n * n, 1);
  CContextStat lexical;
  lexical.Assign(tags, {record});
  if (!lexical.Save(dataDir + "/lexical.ctx", error)) return false;

  // Role files without data: nothing is recognized, and nothing is
  // reported missing.
  for (const char* role : {"nr", "ns", "tr"}) {
    const std::string prefix = dataDir + "/" + role;
    if (!WriteDictionary({}, prefix + ".dct", error) ||
        !CContextStat().Save(prefix + ".ctx", error)) {
      return false;
    }
  }
  return WriteText(dataDir + "/stopwords.txt", "的\n了\n，\n", error);
}

std::string GuiTestDocument(int i) {
  static const char* const kDocuments[] = {
      "我们喜欢中国。\r\n人民很好，是的。\r\n",
      "中国人民喜欢了 Veldra 2008。\r\n",
      "好",
  };
  return kDocuments[i % 3];
}

std::string GuiTestWord() { return "中国"; }

}  // namespace veldra

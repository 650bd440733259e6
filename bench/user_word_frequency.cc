// Measures which frequency a user word needs to come out whole. Made-up
// words (pairs, triples and quadruples of common characters that the core
// dictionary does not hold) are put into ordinary sentences, and for each
// (word, sentence) the smallest frequency at which the best segmentation
// keeps the word whole is found by bisection. Prints the distribution; the
// default frequency of user words (engine/lexicon/user_dict.h) is chosen
// from it.
//
//     user_word_frequency [DATA_DIR [-v]]   (-v: list the cases that
//                                             need more than the default)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/facade/word_segment.h"

namespace {

using veldra::CWordSegment;
using veldra::DictWord;

// Characters the made-up words are built from.
const char* const kChars[] = {"云", "星", "智", "链", "芯", "码", "图", "算",
                              "端", "研", "汇", "邦", "瑞", "捷", "德", "信",
                              "光", "海", "岭", "青", "禾", "泰", "盛", "安"};
// Dictionary words that compounds are built from: a user's term of art is
// often two ordinary words joined, which the bigram graph would rather keep
// apart.
const char* const kParts[] = {"数据", "中心", "网络", "安全", "系统", "管理",
                              "技术", "服务", "平台", "市场", "经济", "国际",
                              "工程", "研究", "设备", "信息"};
// Sentences with a slot for the word ("%s").
const char* const kSentences[] = {
    "%s",
    "他们在%s方面做了很多工作。",
    "这个%s很好用。",
    "%s是一个新的项目。",
    "我们今天讨论%s的问题。",
    "公司推出了%s产品。",
    "记者从%s了解到，情况已经好转。",
    "大家都说%s不错",
    "关于%s，目前还没有结论。",
    "他在%s工作了三年。",
};

bool ComesOutWhole(CWordSegment* seg, const std::string& word,
                   const std::string& sentence, int frequency) {
  seg->AddUserWords({{word, veldra::kTagN, frequency}});
  seg->SegmentSentence(sentence.c_str());
  if (seg->resultCount() < 1) return false;
  for (const veldra::WordItem& item : seg->rankedResult(0)) {
    if (item.text[0] == 0) break;
    if (word == item.text) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dataDir = argc > 1 ? argv[1] : VELDRA_SOURCE_DATA_DIR;
  auto seg = std::make_unique<CWordSegment>();
  std::string error;
  if (!seg->LoadResourcesFromDir(dataDir, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  seg->set_stageMask(veldra::STAGE_POS_TAG | veldra::STAGE_PLACE |
                   veldra::STAGE_PERSON);
  std::vector<std::string> words;
  const int n = sizeof(kChars) / sizeof(kChars[0]);
  for (int len = 2; len <= 4; ++len) {
    for (int i = 0; i < n && words.size() < 60u * (len - 1); ++i) {
      std::string w;
      for (int k = 0; k < len; ++k) w += kChars[(i + k * 7) % n];
      char probe[veldra::kMaxWordBytes];
      std::snprintf(probe, sizeof(probe), "%s", w.c_str());
      if (seg->model().coreDict().ContainsWord(probe, -1)) continue;
      words.push_back(w);
    }
  }
  const int parts = sizeof(kParts) / sizeof(kParts[0]);
  for (int i = 0; i < parts; ++i) {
    for (int j = 0; j < parts; ++j) {
      if (i == j) continue;
      const std::string w = std::string(kParts[i]) + kParts[j];
      char probe[veldra::kMaxWordBytes];
      std::snprintf(probe, sizeof(probe), "%s", w.c_str());
      if (!seg->model().coreDict().ContainsWord(probe, -1)) words.push_back(w);
    }
  }
  const int kCeiling = veldra::kMaxUserWordFrequency;
  std::vector<int> needed;
  int never = 0;
  for (const std::string& w : words) {
    for (const char* pattern : kSentences) {
      char sentence[512];
      std::snprintf(sentence, sizeof(sentence), pattern, w.c_str());
      if (!ComesOutWhole(seg.get(), w, sentence, kCeiling)) {
        ++never;
        continue;
      }
      int lo = 0;
      int hi = kCeiling;  // hi always works
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (ComesOutWhole(seg.get(), w, sentence, mid)) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      needed.push_back(lo);
      if (lo > veldra::kDefaultUserWordFrequency && argc > 2) {
        std::printf("needs %d: %s\n", lo, sentence);
      }
    }
    seg->AddUserWords({{w, veldra::kTagN, 0}});
  }
  std::sort(needed.begin(), needed.end());

  const auto at = [&](double q) {
    return needed.empty() ? 0 : needed[static_cast<size_t>(q * (needed.size() - 1))];
  };
  std::printf("%zu words x %zu sentences: %zu cases, %d never whole\n",
              words.size(), sizeof(kSentences) / sizeof(kSentences[0]),
              needed.size() + never, never);
  std::printf("frequency needed: median %d, 90%% %d, 99%% %d, max %d\n",
              at(0.5), at(0.9), at(0.99), at(1.0));
  for (int f : {0, 100, 1000, 2000, 5000, 10000, 20000, 50000, 100000}) {
    const auto covered = std::upper_bound(needed.begin(), needed.end(), f) -
                         needed.begin();
    std::printf("frequency %6d: %5.1f%% of the cases come out whole\n", f,
                100.0 * covered / (needed.size() + never));
  }
  return 0;
}

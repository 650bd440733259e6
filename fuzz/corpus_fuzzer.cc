// Fuzz target: the trainer's corpus reader on arbitrary text, then what the
// trainer does with each paragraph: cutting it into sentences (every way)
// and building the segmenter's view of each sentence. Checked: sentences
// follow each other without gaps or overlaps, a sentence of more than one
// token fits the segmenter's limits, and a view covers its tokens in order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/facade/word_segment.h"
#include "engine/text/tag_handle.h"
#include "fuzz/fuzz_check.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/sentences.h"
#include "tools/trainer/word_view.h"

using veldra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<veldra::CorpusParagraph> paragraphs;
  std::string error;
  if (!veldra::ParseCorpusText(text, "fuzz.txt", &paragraphs, &error)) {
    Check(error.rfind("fuzz.txt: line ", 0) == 0,
          "a corpus error names the file and the line");
    return 0;
  }
  for (const veldra::CorpusParagraph& p : paragraphs) {
    Check(!p.tokens.empty(), "a kept paragraph has tokens");
    p.ArticleKey();
    p.Day();
    for (const veldra::CorpusToken& t : p.tokens) {
      Check(!t.word.empty(), "a token has a word");
    }
    for (veldra::SentenceSplit split :
         {veldra::SentenceSplit::kLine, veldra::SentenceSplit::kStops,
          veldra::SentenceSplit::kPunctuation}) {
      std::vector<veldra::Sentence> sentences;
      veldra::SplitSentences(p, split, &sentences);
      int next = 0;
      for (const veldra::Sentence& s : sentences) {
        Check(s.paragraph == &p && s.count > 0, "a sentence has tokens");
        if (split == veldra::SentenceSplit::kPunctuation) {
          // Punctuation between sentences is left out.
          while (next < s.first && p.tokens[next].tag == veldra::kTagW) ++next;
        }
        Check(s.first == next, "sentences follow each other without gaps");
        next = s.first + s.count;
        Check(next <= static_cast<int>(p.tokens.size()),
              "a sentence ends inside its paragraph");
        const std::string sentenceText = s.Text();
        Check(s.count == 1 || sentenceText.size() <=
                                  static_cast<std::size_t>(veldra::kMaxChunkBytes),
              "a sentence of several tokens fits a chunk");
        const std::vector<veldra::ViewWord> view =
            veldra::BuildView(s.Tokens());
        int covered = 0;
        for (const veldra::ViewWord& w : view) {
          Check(w.firstToken == covered && w.tokenCount > 0,
                "view words cover the tokens in order");
          covered += w.tokenCount;
          veldra::ClassifyText(w.text);
          veldra::IsStorable(w.text);
        }
        Check(covered == s.count, "the view covers every token");
      }
      if (split == veldra::SentenceSplit::kPunctuation) {
        while (next < static_cast<int>(p.tokens.size()) &&
               p.tokens[next].tag == veldra::kTagW) {
          ++next;
        }
      }
      Check(next == static_cast<int>(p.tokens.size()),
            "the sentences reach the end of the paragraph");
    }
  }
  return 0;
}

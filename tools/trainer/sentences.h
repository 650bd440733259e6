// Cutting corpus paragraphs into the sentences the trainer counts over and
// segments. Stateless functions; thread-safe.
#ifndef VELDRA_TOOLS_TRAINER_SENTENCES_H_
#define VELDRA_TOOLS_TRAINER_SENTENCES_H_

#include <string>
#include <vector>

#include "tools/trainer/corpus_reader.h"

namespace veldra {

// Where a sentence ends.
enum class SentenceSplit {
  kLine,         // a paragraph is one sentence
  kStops,        // after 。！？； (and the closing quotes and brackets after them)
  kPunctuation,  // at every punctuation token, which is left out: the runs
                 // of words between punctuation, as the text chunker cuts them
};

bool ParseSentenceSplit(const std::string& name, SentenceSplit* split);
const char* SentenceSplitName(SentenceSplit split);

// A run of tokens of one paragraph.
struct Sentence {
  const CorpusParagraph* paragraph = nullptr;
  int first = 0;
  int count = 0;
  const CorpusToken& token(int i) const { return paragraph->tokens[first + i]; }
  std::vector<CorpusToken> Tokens() const;
  std::string Text() const;  // the words joined
};

// Cuts `paragraph` into sentences. Sentences are also cut so that each fits
// the segmenter's limits with its markers (2587 bytes of text, at most 640
// characters, so that even a result of one word per character fits).
void SplitSentences(const CorpusParagraph& paragraph, SentenceSplit split,
                    std::vector<Sentence>* out);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_SENTENCES_H_

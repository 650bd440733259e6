// The feature templates of the trained part-of-speech tagger
// (engine/tagging/pos_tagger.h): what it knows of each word, computed once
// per word (PosWordFacts), and the hashed feature keys of one position from
// the words around it (±2) and the two tags before it. The trainer
// (tools/trainer/pos_training.h) builds its features through these same
// functions.
//
// Thread-safety: stateless functions; thread-safe.
#ifndef VELDRA_ENGINE_TAGGING_POS_FEATURES_H_
#define VELDRA_ENGINE_TAGGING_POS_FEATURES_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace veldra {

// Features of a position that do not depend on the tags chosen before it,
// and those that do.
constexpr int kPosStaticFeatures = 18;
constexpr int kPosTagFeatures = 3;
// The first kPosTagPairFeatures of the tag features depend on the two tags
// alone, not on the words.
constexpr int kPosTagPairFeatures = 2;
constexpr int kPosFeatures = kPosStaticFeatures + kPosTagFeatures;
// The most dictionary tags of a word the features read.
constexpr int kMaxPosDictionaryTags = 32;
// The tag before the first word (no tag handle is 0).
constexpr int kPosNoTag = 0;

// What the dictionary says of one word, as the features read it.
// The name tags tell the tagger whether a name tag a recognizer gave the
// word is the dictionary's own.
struct PosTagFacts {
  uint64_t tagSet = 0;  // hash of the dictionary's tags; 0 when unlisted
  uint32_t topTag = 0;  // the dictionary's most frequent tag; 0 unlisted
  bool listsPerson = false;  // nr among the tags
  bool listsPlace = false;   // ns among the tags
};

// What the tagger knows of one word.
struct PosWordFacts {
  uint64_t text = 0;     // hash of the word's bytes
  uint64_t tagSet = 0;   // hash of the dictionary's tags; 0 when unlisted
  uint32_t topTag = 0;   // the dictionary's most frequent tag; 0 unlisted
  uint32_t first = 0;    // first character, last, last two
  uint32_t last = 0;
  uint32_t lastTwo = 0;
  uint32_t shape = 0;    // length in characters (at most 8), kinds of the
                         // first and last character, whether all one kind
};

// The facts of the dictionary's `count` tags of a word and their
// frequencies (none: an unlisted word); only the first
// kMaxPosDictionaryTags count.
PosTagFacts DescribeTags(const int* tags, const int* frequencies, int count);

// The facts of `word` (GBK) with the dictionary's `count` tags and their
// frequencies (none: an unlisted word), or with their facts already made.
// `knownText` false leaves the word's text out (a hash common to all such
// words), as the trainer does for words the dictionary of the other folds
// lacks.
PosWordFacts DescribeWord(std::string_view word, const int* tags,
                          const int* frequencies, int count,
                          bool knownText = true);
PosWordFacts DescribeWord(std::string_view word, const PosTagFacts& tags,
                          bool knownText = true);

// The facts of the padding before the first word and after the last.
PosWordFacts PaddingBefore();
PosWordFacts PaddingAfter();

// Words of a sentence with two paddings on each side: facts[i + 2] is word
// i. Fills `padded` from `words`.
void PadSentence(const PosWordFacts* words, int count,
                 std::vector<PosWordFacts>* padded);

// The kPosStaticFeatures keys of word i of a padded sentence (i counts
// words, not paddings).
void StaticFeatures(const std::vector<PosWordFacts>& padded, int i,
                    uint64_t* out);

// The static features split by what they read, the same keys
// StaticFeatures gives: the one that reads nothing, those that read one
// word alone (as the word tagged, as the word before it and as the word
// after it), and those that read two words.
constexpr int kPosOwnFeatures = 7;
constexpr int kPosBeforeFeatures = 3;
constexpr int kPosAfterFeatures = 3;
constexpr int kPosWordFeatures =
    kPosOwnFeatures + kPosBeforeFeatures + kPosAfterFeatures;
constexpr int kPosContextFeatures = 4;
static_assert(1 + kPosWordFeatures + kPosContextFeatures == kPosStaticFeatures);
uint64_t BiasFeature();
// The kPosWordFeatures keys of one word: as the word tagged, then as the
// word before it, then as the word after it.
void WordFeatures(const PosWordFacts& word, uint64_t* out);
// The kPosContextFeatures keys of word i of a padded sentence.
void ContextFeatures(const std::vector<PosWordFacts>& padded, int i,
                     uint64_t* out);
// The kPosTagFeatures keys of word i given the two tags before it
// (kPosNoTag before the sentence).
void TagFeatures(const std::vector<PosWordFacts>& padded, int i,
                 int previous, int beforePrevious, uint64_t* out);

}  // namespace veldra

#endif  // VELDRA_ENGINE_TAGGING_POS_FEATURES_H_

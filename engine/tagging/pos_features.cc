/*
 * Turns the words of a sentence into 64-bit feature keys. DescribeTags and DescribeWord reduce a
 * word and its dictionary tags to hashes and small codes, PadSentence frames these facts with
 * paddings, and the feature functions read the padded facts instead of the text. StaticFeatures
 * gives the keys that hold whatever tags are chosen, TagFeatures those that depend on the two tags
 * before. No state is kept between calls.
 */
#include "engine/tagging/pos_features.h"

#include <algorithm>
#include <array>

#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// Text hashes of the paddings and of a word whose text is left out.
constexpr uint64_t kBeforeText = 1;
constexpr uint64_t kAfterText = 2;
constexpr uint64_t kHiddenText = 3;
// Must stay below 16: the capped length fills the low four bits of the shape.
constexpr int kMaxShapeLength = 8;

// Mixes a value into a hash (a multiply and a shift: features are
// made per word, so this stays cheap).
constexpr uint64_t Mix(uint64_t seed, uint64_t value) {
  // The multiply carries differences only towards higher bits; the shift folds them back into the
  // low ones.
  uint64_t x = (seed ^ value) * 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 29);
}

// The key of template `t` over one or two values.
constexpr uint64_t Key(uint64_t t, uint64_t a, uint64_t b = 0) {
  // Without the + 1, template 0 over zeros would mix to key 0. A one-value key equals the
  // two-value key whose b is 0, so a template number should keep to one form.
  return Mix(Mix(t + 1, a), b);
}

// 64-bit FNV-1a. The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
uint64_t HashBytes(std::string_view bytes) {
  uint64_t h = kFnvOffset;
  for (char c : bytes) {
    h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
  }
  return h;
}

// Kind of the character at `text` (length 1 or 2): the GBK kinds, with
// ASCII digits and letters told apart.
uint32_t CharacterKind(const char* text, int length) {
  const unsigned char b = static_cast<unsigned char>(text[0]);
  if (length == 1) {
    if (b >= '0' && b <= '9') return 14;
    if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') return 15;
  }
  const char character[3] = {text[0], length == 2 ? text[1] : '\0', '\0'};
  // The mask keeps the kind within its four-bit field of the shape.
  return static_cast<uint32_t>(CharKind(character)) & 0xF;
}

uint32_t CharacterCode(const char* text, int length) {
  const uint32_t b = static_cast<unsigned char>(text[0]);
  return length == 2 ? (b << 8) | static_cast<unsigned char>(text[1]) : b;
}

}  // namespace

// The result does not depend on the order of the tags, unless count exceeds kMaxPosDictionaryTags:
// entries past that are ignored.
PosTagFacts DescribeTags(const int* tags, const int* frequencies, int count) {
  PosTagFacts facts;
  if (count <= 0) return facts;
  std::array<int, kMaxPosDictionaryTags> sorted{};
  const int n = std::min<int>(count, static_cast<int>(sorted.size()));
  int best = 0;
  for (int k = 0; k < n; ++k) {
    sorted[k] = tags[k];
    facts.listsPerson = facts.listsPerson || tags[k] == kTagNr;
    facts.listsPlace = facts.listsPlace || tags[k] == kTagNs;
    // On equal frequencies the smaller tag wins: tags 5 and 3, both of frequency 10, give topTag
    // 3.
    if (frequencies[k] > frequencies[best] ||
        (frequencies[k] == frequencies[best] && tags[k] < tags[best])) {
      best = k;
    }
  }
  std::sort(sorted.begin(), sorted.begin() + n);
  uint64_t set = 0x5EED;
  for (int k = 0; k < n; ++k) set = Mix(set, static_cast<uint64_t>(sorted[k]));
  facts.tagSet = set == 0 ? 1 : set;
  facts.topTag = static_cast<uint32_t>(tags[best]);
  return facts;
}

PosWordFacts DescribeWord(std::string_view word, const int* tags,
                          const int* frequencies, int count, bool knownText) {
  return DescribeWord(word, DescribeTags(tags, frequencies, count), knownText);
}

// With knownText false only the text hash is hidden; the characters, shape and tags still describe
// the word.
PosWordFacts DescribeWord(std::string_view word, const PosTagFacts& tags,
                          bool knownText) {
  PosWordFacts facts;
  facts.text = knownText ? HashBytes(word) : kHiddenText;
  facts.tagSet = tags.tagSet;
  facts.topTag = tags.topTag;
  // Characters: a byte from 0x80 up leads a double-byte character.
  int characters = 0;
  size_t lastAt = 0, beforeLastAt = 0;
  int lastLength = 1, firstLength = 1;
  uint32_t firstKind = 0, lastKind = 0;
  bool oneKind = true;
  for (size_t at = 0; at < word.size(); ++characters) {
    // A lead byte that ends the word counts as a one-byte character, so nothing past the end is
    // read.
    const int length =
        static_cast<unsigned char>(word[at]) >= 0x80 && at + 1 < word.size()
            ? 2
            : 1;
    const uint32_t kind = CharacterKind(word.data() + at, length);
    if (characters == 0) {
      firstKind = kind;
      firstLength = length;
    }
    oneKind = oneKind && kind == firstKind;
    lastKind = kind;
    // Must run before lastAt moves on, as it keeps the start of the previous character.
    beforeLastAt = lastAt;
    lastAt = at;
    lastLength = length;
    at += static_cast<size_t>(length);
  }
  if (characters > 0) {
    facts.first = CharacterCode(word.data(), firstLength);
    facts.last = CharacterCode(word.data() + lastAt, lastLength);
    facts.lastTwo = characters >= 2
                        ? static_cast<uint32_t>(HashBytes(word.substr(beforeLastAt)))
                        : facts.last;
  }
  // Bits 0-3 hold the capped length, 4-7 the first kind, 8-11 the last kind, 12 whether all kinds
  // agree. "2024" gives 4, 14, 14 and 1: 0x1EE4.
  facts.shape = static_cast<uint32_t>(std::min(characters, kMaxShapeLength)) |
                firstKind << 4 | lastKind << 8 | (oneKind ? 1u << 12 : 0u);
  return facts;
}

PosWordFacts PaddingBefore() {
  PosWordFacts facts;
  facts.text = kBeforeText;
  // Above any character code (at most 0xFFFF) or shape, so a padding's first, last and shape match
  // no real word's.
  facts.tagSet = facts.topTag = facts.first = facts.last = facts.lastTwo =
      facts.shape = 0xFFFF0001u;
  return facts;
}

PosWordFacts PaddingAfter() {
  PosWordFacts facts;
  facts.text = kAfterText;
  facts.tagSet = facts.topTag = facts.first = facts.last = facts.lastTwo =
      facts.shape = 0xFFFF0002u;
  return facts;
}

// Word i lands at padded[i + 2]; two paddings a side let ContextFeatures read i to i + 4 for every
// word. `words` must not point into *padded, which is cleared first.
void PadSentence(const PosWordFacts* words, int count,
                 std::vector<PosWordFacts>* padded) {
  padded->clear();
  padded->reserve(static_cast<size_t>(count) + 4);
  padded->push_back(PaddingBefore());
  padded->push_back(PaddingBefore());
  padded->insert(padded->end(), words, words + count);
  padded->push_back(PaddingAfter());
  padded->push_back(PaddingAfter());
}

uint64_t BiasFeature() { return Key(0, 0); }

// Keys of one word in three roles: as the word tagged, as its left neighbour and as its right one.
// They need no neighbours, and StaticFeatures picks the role by offset.
void WordFeatures(const PosWordFacts& word, uint64_t* out) {
  out[0] = Key(1, word.text);
  out[1] = Key(8, word.first);
  out[2] = Key(9, word.last);
  out[3] = Key(10, word.lastTwo);
  out[4] = Key(11, word.shape);
  out[5] = Key(12, word.tagSet);
  out[6] = Key(13, word.topTag);
  // The word before the one tagged.
  out[7] = Key(2, word.text);
  out[8] = Key(14, word.tagSet);
  out[9] = Key(16, word.last);
  // The word after it.
  out[10] = Key(3, word.text);
  out[11] = Key(15, word.tagSet);
  out[12] = Key(17, word.first);
}

void ContextFeatures(const std::vector<PosWordFacts>& padded, int i,
                     uint64_t* out) {
  const PosWordFacts& p2 = padded[i];
  const PosWordFacts& p1 = padded[i + 1];
  const PosWordFacts& w = padded[i + 2];
  const PosWordFacts& n1 = padded[i + 3];
  const PosWordFacts& n2 = padded[i + 4];
  out[0] = Key(6, p1.text, w.text);
  out[1] = Key(7, w.text, n1.text);
  out[2] = Key(18, p2.topTag, n2.topTag);
  out[3] = Key(19, w.tagSet, n1.topTag);
}

void StaticFeatures(const std::vector<PosWordFacts>& padded, int i,
                    uint64_t* out) {
  uint64_t own[kPosWordFeatures], before[kPosWordFeatures],
      after[kPosWordFeatures], context[kPosContextFeatures];
  WordFeatures(padded[i + 2], own);
  WordFeatures(padded[i + 1], before);
  WordFeatures(padded[i + 3], after);
  ContextFeatures(padded, i, context);
  const int b = kPosOwnFeatures, a = kPosOwnFeatures + kPosBeforeFeatures;
  // Each neighbour gives only the keys of its own role; the order here fixes each key's place in
  // `out`.
  const uint64_t keys[kPosStaticFeatures] = {
      BiasFeature(), own[0],     before[b],      after[a],
      context[0],    context[1], own[1],         own[2],
      own[3],        own[4],     own[5],         own[6],
      before[b + 1], after[a + 1], before[b + 2], after[a + 2],
      context[2],    context[3]};
  std::copy_n(keys, kPosStaticFeatures, out);
}

void TagFeatures(const std::vector<PosWordFacts>& padded, int i, int previous,
                 int beforePrevious, uint64_t* out) {
  const PosWordFacts& w = padded[i + 2];
  // Going through uint32_t keeps a negative tag from being sign-extended to 64 bits, as topTag
  // does.
  const uint64_t t1 = static_cast<uint32_t>(previous);
  const uint64_t t2 = static_cast<uint32_t>(beforePrevious);
  out[0] = Key(21, t1);
  out[1] = Key(22, t2, t1);
  out[2] = Key(24, t1, w.tagSet);
}

}  // namespace veldra

/*
 * Takes GBK text through the pipeline and falls back to smaller pieces when a piece does not come
 * back intact. SegmentSentence passes one candidate net to the recognizers and to word formation
 * before the refining search, then tags and ranks; the steps hand on their work through member
 * scratch areas, so their order matters. SegmentWhole has TakeWhole compare the best result with
 * the input and calls itself on two halves when they differ.
 */
#include "engine/facade/segmenter.h"

#include <cstring>

#include "engine/facade/result_ranking.h"
#include "engine/text/class_words.h"

namespace veldra {

// The body reads model_ because the parameter has been moved from. The three recognizers point at
// this object's itemRecords_ and recordMemo_, so records found once serve them all.
CSegmenter::CSegmenter(ModelPtr model, uint16_t stageMask)
    : model_(std::move(model)), stageMask_(stageMask), ranked_(kMaxResults) {
  segment_.resultCount = 0;
  segment_.set_bigramTable(model_->bigramTable());
  posTagger_.kind = Pos;
  posTagger_.context.CopyFrom(model_->posContext());
  posTagger_.set_records(model_->wordRecords());
  posTagger_.set_recordMemo(&recordMemo_);
  person_.ShareFrom(model_->person());
  translit_.ShareFrom(model_->translit());
  place_.ShareFrom(model_->place());
  for (CUnknowWord* recognizer : {&person_, &translit_, &place_}) {
    recognizer->roleTagger.set_records(model_->wordRecords());
    recognizer->roleTagger.set_itemRecords(&itemRecords_);
    recognizer->roleTagger.set_recordMemo(&recordMemo_);
  }
}

CSegmenter::~CSegmenter() = default;

bool CSegmenter::SegmentSentence(const char* chunk) {
  const size_t chunkLen =
      chunk == nullptr ? 0 : strnlen(chunk, kMaxChunkBytes + 1);
  if (chunk == nullptr || chunkLen > kMaxChunkBytes) {
    // Refused rather than cut: the caller cuts its chunks at character
    // boundaries it knows; cutting here could split a character or a word.
    segment_.resultCount = 0;
    // Ranking does not run on this path, so the first result is emptied here; otherwise
    // rankedResult(0) would still show the previous sentence.
    ranked_[0][0].text[0] = '\0';
    ranked_[0][0].tag = -1;
    return false;
  }
  // One length serves both markers, so kBeginMarker and kEndMarker must be equally long. Of the 13
  // bytes that kMaxChunkBytes keeps back one is the zero byte, which leaves 6 for each marker.
  const size_t markerLen = std::strlen(kBeginMarker);
  char* at = sentence_;
  std::memcpy(at, kBeginMarker, markerLen);
  at += markerLen;
  std::memcpy(at, chunk, chunkLen);
  at += chunkLen;
  std::memcpy(at, kEndMarker, markerLen);
  at += markerLen;
  *at = '\0';

  const CModel& m = *model_;
  const CDictionary& core = m.coreDict();
  if (m.wordRecords() != nullptr) recordMemo_.Reset(m.wordRecords());
  segment_.RoughSegment(sentence_, core, m.bigramDict(), kSmoothFactor);
  const bool names =
      (stageMask_ & (STAGE_PERSON | STAGE_TRANSLIT | STAGE_PLACE)) != 0;
  for (int i = 0; i < segment_.resultCount; ++i) {
    WordItem* items = segment_.results[i].data();
    // itemRecords_ describes one rough result and is refilled for each before a recognizer runs.
    // person_ does the lookup even with STAGE_PERSON off, since the list is shared.
    if (names) {
      // The recognizers read the same records of the same items.
      person_.roleTagger.FindItemRecords(items, &itemRecords_);
    }
    if (stageMask_ & STAGE_PERSON) {
      person_.Recognize(items, core, segment_.candidateNet, segment_.segGraph);
    }
    if (stageMask_ & STAGE_TRANSLIT) {
      translit_.Recognize(items, core, segment_.candidateNet,
                          segment_.segGraph);
    }
    if (stageMask_ & STAGE_PLACE) {
      place_.Recognize(items, core, segment_.candidateNet, segment_.segGraph);
    }
  }
  const bool scorer = (stageMask_ & STAGE_SCORER) != 0;
  const bool joint = (stageMask_ & STAGE_JOINT) != 0 || scorer;
  formationScratch_.n = 0;
  if ((stageMask_ & STAGE_UNKNOWN) || joint) {
    // The lattice depends on the sentence alone, not on the rough result,
    // so one pass serves every proposal and the joint costs.
    m.wordFormation().Analyze(segment_.segGraph, core, &formationScratch_);
  }
  if (stageMask_ & STAGE_UNKNOWN) {
    m.wordFormation().ProposeAnalyzed(segment_.segGraph, core,
                                      m.formationSettings(), kOtherClass,
                                      segment_.candidateNet,
                                      formationScratch_);
  }
  const WholeNumberWords wholeNumbers{&core, &m.splitWords(),
                                      joint_.wholeNumberRatio};
  // Costs belong to cells of the candidate net, so they are computed after the proposals are in
  // and the word net is merged; a cell added later would have no cost.
  if (joint) {
    const int atomCount = static_cast<int>(segment_.segGraph.atomCount());
    if (scorer) {
      MergeWordNet(segment_.segGraph.wordNet(), &segment_.candidateNet,
                   &fromWordNet_);
      PathCellFeatures(segment_.candidateNet, atomCount, formationScratch_,
                       &m.splitWords(), fromWordNet_, joint_, &pathFeatures_);
      PathCellKeys(segment_.candidateNet, segment_.segGraph,
                   formationScratch_, &pathFeatures_, &pathFeatures_.spanLp);
      m.pathScorer().Costs(pathFeatures_, &cellCosts_);
    } else {
      MergeWordNet(segment_.segGraph.wordNet(), &segment_.candidateNet);
      JointCellCosts(segment_.candidateNet, atomCount, formationScratch_,
                     &m.splitWords(), joint_, &cellCosts_);
    }
    if (joint_.wholeNumberRatio > 0) segment_.set_wholeNumbers(&wholeNumbers);
  }
  // Without a joint stage null is passed, because cellCosts_ may still hold an earlier sentence's
  // costs.
  segment_.RefineSegment(m.bigramDict(), core, kSmoothFactor,
                         joint ? &cellCosts_ : nullptr);
  // wholeNumbers is a local of this call, so segment_ must not keep its address.
  segment_.set_wholeNumbers(nullptr);
  if (stageMask_ & STAGE_POS_TAG) {
    for (int i = 0; i < segment_.resultCount; ++i) {
      posTagger_.TagSentence(segment_.results[i].data(), core, core);
    }
  }
  const RankingModel ranking{m.posContext(), m.person(),
                             m.place().roleDictionary};
  RankResults(segment_.results, segment_.resultCount, ranking, &ranked_,
              scores_);
  // With no results RankResults leaves ranked_ untouched, so the count check keeps the tagger off
  // an earlier sentence's words.
  if ((stageMask_ & STAGE_TAGGER) && segment_.resultCount > 0) {
    // Only the best result: the ranking has used the hidden-Markov tags.
    m.posTagger().TagResult(ranked_[0].data(), core, m.wordRecords(),
                            kNameTagMargin, &posScratch_,
                            m.wordRecords() != nullptr ? &recordMemo_
                                                       : nullptr);
  }
  // True means the chunk was accepted, not that the best result covers it; TakeWhole checks that.
  return true;
}

// Items 0 and n - 1 are the sentence markers, so an n of 2 or less holds no words. Each word must
// match where the last one ended: for 6 bytes, words of 2 and 4 bytes move spelled through 0, 2
// and 6 and succeed, while 2 and 2 stop at 4 and fail. On failure the list shrinks back to its
// former length, so the halves can be appended cleanly.
bool CSegmenter::TakeWhole(std::string_view sentence,
                           std::vector<Word>* words) const {
  if (segment_.resultCount <= 0) return false;
  const Result& best = ranked_[0];
  int n = 0;
  while (n < kResultItems && best[n].text[0] != '\0') ++n;
  if (n <= 2) return false;
  const size_t before = words->size();
  size_t spelled = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const std::string_view text(best[i].text,
                                strnlen(best[i].text, kWordTextBytes));
    if (sentence.compare(spelled, text.size(), text) != 0) {
      words->resize(before);
      return false;
    }
    spelled += text.size();
    words->push_back({std::string(text), best[i].tag});
  }
  if (spelled == sentence.size()) return true;
  words->resize(before);
  return false;
}

int CSegmenter::SegmentWhole(std::string_view text, bool segmentSingle,
                             std::vector<Word>* words) {
  if (text.empty()) return 0;
  // Character boundaries: a byte from 0x80 up leads a double-byte
  // character.
  const size_t first = static_cast<uint8_t>(text[0]) >= 0x80 ? 2 : 1;
  // A lone lead byte at the end of the text also counts as single, which ends the recursion on cut
  // input.
  const bool single = first >= text.size();
  if (single && !segmentSingle) {
    words->push_back({std::string(text), kUntagged});
    return 0;
  }
  const std::string sentence(text);
  if (SegmentSentence(sentence.c_str()) && TakeWhole(sentence, words)) {
    return 0;
  }
  if (single) {
    words->push_back({sentence, kUntagged});
    return 1;
  }
  // Halved by characters: the first half holds half of them, rounded down.
  size_t characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    at += static_cast<uint8_t>(text[at]) >= 0x80 ? 2 : 1;
  }
  size_t middle = 0;
  // At least two characters are left here, so both halves are non-empty and the recursion ends.
  // Five characters split into 2 and 3.
  for (size_t k = 0; k < characters / 2; ++k) {
    middle += static_cast<uint8_t>(text[middle]) >= 0x80 ? 2 : 1;
  }
  return 1 + SegmentWhole(text.substr(0, middle), segmentSingle, words) +
         SegmentWhole(text.substr(middle), segmentSingle, words);
}

std::vector<Word> CSegmenter::Segment(std::string_view text) {
  std::vector<Word> words;
  SegmentWhole(text, true, &words);
  return words;
}

}  // namespace veldra

/*
 * Turns segmented text into the counts from which Scores derives precision, recall and F1.
 * ScoreFiles pairs the lines of two files by index, EvaluateSegmenter runs a segmenter over the
 * gold paragraphs, and both hand one line at a time to ScoreLine. There gold and output words are
 * compared as byte spans over the output text, so a word is correct when both its ends agree.
 * Counts are added to what the caller's Scores already holds, so a separate measurement needs a
 * fresh object.
 */
#include "tools/trainer/evaluation.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "engine/lexicon/file_bytes.h"
#include "engine/text/tag_handle.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/word_view.h"

namespace veldra {

namespace {

// A zero denominator gives 0.0, so a run without, say, place names still prints a number.
double Ratio(long a, long b) { return b == 0 ? 0.0 : static_cast<double>(a) / b; }

// A high byte takes the next byte with it; a high byte that ends the string counts as one, so the
// result never reaches past the end. `i` must be below s.size() and at the start of a character,
// or the pairing of the following bytes shifts.
int CharBytes(const std::string& s, size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      i += CharBytes(line, i);
    }
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A line feed at the end of the text adds no extra line, but blank lines in between are kept,
// because ScoreFiles matches lines to gold paragraphs by index.
std::vector<std::string> ReadLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}


}  // namespace

double Scores::Precision() const { return Ratio(correct, outputWords); }
double Scores::Recall() const { return Ratio(correct, goldWords); }
double Scores::F1() const {
  // With 3 correct among 4 output and 6 gold words, P is 0.75, R is 0.5 and F1 is 0.75 / 1.25 =
  // 0.6.
  double p = Precision(), r = Recall();
  return p + r == 0 ? 0.0 : 2 * p * r / (p + r);
}
double Scores::OovRecall() const { return Ratio(oovCorrect, oovWords); }
double Scores::PersonRecall() const { return Ratio(personCorrect, personNames); }
double Scores::PlaceRecall() const { return Ratio(placeCorrect, placeNames); }

// Sums counts rather than ratios, so the larger part weighs more in the merged figures. A counter
// added to Scores has to be added here too, or merging loses it.
void Scores::Add(const Scores& o) {
  goldWords += o.goldWords;
  outputWords += o.outputWords;
  correct += o.correct;
  oovWords += o.oovWords;
  oovCorrect += o.oovCorrect;
  personNames += o.personNames;
  personCorrect += o.personCorrect;
  placeNames += o.placeNames;
  placeCorrect += o.placeCorrect;
  lines += o.lines;
  misaligned += o.misaligned;
}

void ScoreLine(const std::vector<CorpusToken>& gold,
               const std::vector<std::string>& output,
               const CDictionary* vocabulary, Scores* scores) {
  ++scores->lines;
  std::string g, o;
  for (const CorpusToken& t : gold) g += t.word;
  for (const std::string& w : output) o += w;
  // keptAt[j]: the output offset of gold byte j, or -1 when left out.
  std::vector<int> keptAt(g.size() + 1, -1);
  size_t j = 0;
  bool aligned = true;
  for (size_t i = 0; i < o.size();) {
    int n = CharBytes(o, i);
    // Passes over gold characters the output left out. The search only moves forward and compares
    // whole characters of equal length, so half of a two-byte character cannot match a single
    // byte.
    while (j < g.size() && !(CharBytes(g, j) == n && g.compare(j, n, o, i, n) == 0)) {
      j += CharBytes(g, j);
    }
    if (j >= g.size()) {
      aligned = false;
      break;
    }
    keptAt[j] = static_cast<int>(i);
    if (n == 2) keptAt[j + 1] = static_cast<int>(i + 1);
    i += n;
    j += n;
  }
  keptAt[g.size()] = static_cast<int>(o.size());
  // Without a full match there are no usable offsets. The words still enter both denominators with
  // nothing correct, which lowers precision and recall; the out-of-vocabulary and name counts stay
  // as they were.
  if (!aligned) {
    ++scores->misaligned;
    scores->goldWords += static_cast<long>(gold.size());
    scores->outputWords += static_cast<long>(output.size());
    return;
  }

  std::set<std::pair<int, int>> outSpans;
  int at = 0;
  for (const std::string& w : output) {
    int len = static_cast<int>(w.size());
    outSpans.insert({at, at + len});
    at += len;
  }
  scores->outputWords += static_cast<long>(output.size());

  // Each gold token's span over the kept characters, or (-1, -1).
  std::vector<std::pair<int, int>> spans(gold.size(), {-1, -1});
  int start = 0;
  for (size_t k = 0; k < gold.size(); ++k) {
    int end = start + static_cast<int>(gold[k].word.size());
    int first = -1, last = -1;
    // Output characters are matched in order without gaps, so the kept bytes of a token lie side
    // by side in the output and the first and last suffice. Gold "AB", "C" against output "A",
    // "C": B is left out, the spans become [0,1) and [1,2), and both words are correct.
    for (int b = start; b < end; ++b) {
      if (keptAt[b] < 0) continue;
      if (first < 0) first = keptAt[b];
      last = keptAt[b] + 1;
    }
    if (first >= 0) spans[k] = {first, last};
    start = end;
  }
  auto hit = [&](size_t k) { return spans[k].first >= 0 && outSpans.count(spans[k]) > 0; };
  for (size_t k = 0; k < gold.size(); ++k) {
    if (spans[k].first < 0) continue;
    ++scores->goldWords;
    bool ok = hit(k);
    if (ok) ++scores->correct;
    if (vocabulary && gold[k].tag != kTagW &&
        ClassifyText(gold[k].word) == WordClass::kPlain) {
      char buffer[kMaxWordBytes];
      std::snprintf(buffer, sizeof buffer, "%s", gold[k].word.c_str());
      // A word too long for the buffer was cut by snprintf, so it counts as out of vocabulary
      // whatever the lookup of the cut form would say.
      if (gold[k].word.size() >= sizeof buffer || !vocabulary->ContainsWord(buffer, -1)) {
        ++scores->oovWords;
        if (ok) ++scores->oovCorrect;
      }
    }
  }
  // A name may cover several gold tokens but counts once, and is correct only if all its kept
  // tokens are. A name left out entirely is not counted.
  for (const ViewWord& v : BuildView(gold)) {
    if (v.wordClass != WordClass::kPerson && v.wordClass != WordClass::kPlace) continue;
    bool ok = true, any = false;
    for (int k = 0; k < v.tokenCount; ++k) {
      size_t idx = static_cast<size_t>(v.firstToken + k);
      if (spans[idx].first < 0) continue;
      any = true;
      ok = ok && hit(idx);
    }
    if (!any) continue;
    if (v.wordClass == WordClass::kPerson) {
      ++scores->personNames;
      if (ok) ++scores->personCorrect;
    } else {
      ++scores->placeNames;
      if (ok) ++scores->placeCorrect;
    }
  }
}

bool ScoreFiles(const std::string& goldPath, const std::string& segmentedPath,
                const CDictionary* vocabulary, Scores* scores, std::string* error) {
  std::vector<CorpusParagraph> gold;
  if (!ReadCorpus(goldPath, &gold, error)) return false;
  std::string text;
  if (!ReadFileBytes(segmentedPath, &text, error)) return false;
  std::vector<std::string> lines = ReadLines(text);
  // Gold lines are never blank; drop blank output lines at the end only.
  while (lines.size() > gold.size() && SplitWords(lines.back()).empty()) lines.pop_back();
  if (lines.size() != gold.size()) {
    if (error) {
      *error = segmentedPath + ": " + std::to_string(lines.size()) +
               " lines, but " + goldPath + " has " + std::to_string(gold.size());
    }
    return false;
  }
  for (size_t i = 0; i < gold.size(); ++i) {
    ScoreLine(gold[i].tokens, SplitWords(lines[i]), vocabulary, scores);
  }
  return true;
}

void EvaluateSegmenter(const std::vector<CorpusParagraph>& gold,
                       SentenceSplit split, CSegmenter* segmenter,
                       const CDictionary* vocabulary, Scores* scores,
                       std::FILE* segmentedOut) {
  std::vector<Sentence> sentences;
  std::vector<std::string> words;
  for (const CorpusParagraph& p : gold) {
    sentences.clear();
    SplitSentences(p, split, &sentences);
    words.clear();
    for (const Sentence& s : sentences) {
      std::string text = s.Text();
      if (text.empty()) continue;
      segmenter->SegmentSentence(text.c_str());
      if (segmenter->resultCount() < 1) continue;
      const Result& r = segmenter->rankedResult(0);
      int n = 0;
      while (n < kResultItems && r[n].text[0] != 0) ++n;
      // Leaves out the first and last items of the result; fewer than three items add no word.
      for (int i = 1; i + 1 < n; ++i) words.emplace_back(r[i].text);
    }
    ScoreLine(p.tokens, words, vocabulary, scores);
    // A paragraph without words still gets its line, which keeps the file in step with the gold
    // lines for ScoreFiles.
    if (segmentedOut) {
      for (size_t i = 0; i < words.size(); ++i) {
        std::fprintf(segmentedOut, "%s%s", i ? " " : "", words[i].c_str());
      }
      std::fputc('\n', segmentedOut);
    }
  }
}

void PrintScores(std::FILE* out, const std::string& label, const Scores& s) {
  std::fprintf(out,
               "%-10s P %.4f  R %.4f  F1 %.4f  OOV-R %.4f (%ld)  person-R %.4f "
               "(%ld)  place-R %.4f (%ld)%s\n",
               label.c_str(), s.Precision(), s.Recall(), s.F1(), s.OovRecall(),
               s.oovWords, s.PersonRecall(), s.personNames, s.PlaceRecall(),
               s.placeNames,
               s.misaligned ? (" misaligned lines: " + std::to_string(s.misaligned)).c_str()
                            : "");
}

}  // namespace veldra

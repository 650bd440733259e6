#include "app/word_candidates.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/chunker.h"
#include "app/segment_file.h"
#include "engine/text/class_words.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"

namespace veldra {

namespace {

// Whether atoms [row, col) of `graph` are all double-byte Chinese
// characters, kMinCandidateChars to kMaxCandidateChars of them.
bool IsChineseSpan(const CSegGraph& graph, unsigned row, unsigned col) {
  const unsigned chars = col - row;
  if (chars < kMinCandidateChars || chars > kMaxCandidateChars) return false;
  for (unsigned k = row; k < col; ++k) {
    if (graph.atomKind(static_cast<int>(k)) != Hanzi ||
        graph.atomLength(static_cast<int>(k)) != 2) {
      return false;
    }
  }
  return true;
}

// The neighbor code of the two bytes at `at`: a Chinese character's own
// bytes, kNotChinese for anything else (digits, letters, symbols).
uint16_t NeighborCode(std::string_view sentence, size_t at) {
  const uint8_t lead = static_cast<uint8_t>(sentence[at]);
  if (lead < 0xB0 || lead > 0xF7) return kNotChinese;
  return static_cast<uint16_t>(lead << 8 |
                               static_cast<uint8_t>(sentence[at + 1]));
}

// Marks the byte offsets of `sentence` where a word of the best result
// begins or ends. False when the result does not spell the sentence.
bool WordEnds(const CSegmenter& segmenter, std::string_view sentence,
              std::vector<char>* ends) {
  ends->assign(sentence.size() + 1, 0);
  if (segmenter.resultCount() <= 0) return false;
  const Result& best = segmenter.rankedResult(0);
  int n = 0;
  while (n < kResultItems && best[n].text[0] != '\0') ++n;
  size_t at = 0;
  (*ends)[0] = 1;
  // Items 0 and n - 1 are the sentence markers.
  for (int i = 1; i + 1 < n; ++i) {
    const std::string_view word(best[i].text,
                                strnlen(best[i].text, kWordTextBytes));
    if (sentence.compare(at, word.size(), word) != 0) return false;
    at += word.size();
    (*ends)[at] = 1;
  }
  return at == sentence.size();
}

}  // namespace

void Neighbors::Add(uint16_t neighbor, uint32_t n) {
  for (int i = 0; i < kNeighborSlots; ++i) {
    if (count[i] == 0) code[i] = neighbor;
    if (code[i] == neighbor) {
      count[i] += n;
      return;
    }
  }
  others += n;
}

void Neighbors::Add(const Neighbors& other) {
  for (int i = 0; i < kNeighborSlots && other.count[i] > 0; ++i) {
    Add(other.code[i], other.count[i]);
  }
  others += other.others;
}

uint32_t Neighbors::Most() const {
  uint32_t most = 0;
  for (uint32_t c : count) most = c > most ? c : most;
  return most;
}

void CandidateCounts::Add(const CandidateCounts& other) {
  left.Add(other.left);
  right.Add(other.right);
  occurrences += other.occurrences;
  whole += other.whole;
  edges += other.edges;
  places += other.places;
  documents += other.documents;
  probability += other.probability;
  // A place name's tag wins; the proposals of one text all carry the same
  // one (its last character's).
  if (tag == 0 || other.places > 0) tag = other.tag;
}

void AddSentenceCandidates(const CSegmenter& segmenter,
                           std::string_view sentence, CandidateMap* document) {
  std::vector<char> ends;
  if (!WordEnds(segmenter, sentence, &ends)) return;
  const CSegGraph& graph = segmenter.core().segGraph;
  const unsigned atoms = graph.atomCount();
  if (atoms < 2 || graph.truncated()) return;
  // Byte offset of every atom in the sentence; atom 0 is the begin marker.
  std::vector<size_t> offset(atoms, 0);
  for (unsigned k = 2; k < atoms; ++k) {
    offset[k] = offset[k - 1] + graph.atomLength(static_cast<int>(k - 1));
  }
  if (offset[atoms - 1] != sentence.size()) return;
  const FormationSettings& formation = segmenter.model().formationSettings();
  auto add = [&](unsigned row, unsigned col, CandidateCounts counts) {
    const size_t begin = offset[row];
    const size_t end = offset[col];
    counts.left.Add(begin < 2 ? kSentenceEnd : NeighborCode(sentence, begin - 2), 1);
    counts.right.Add(end + 2 > sentence.size() ? kSentenceEnd : NeighborCode(sentence, end), 1);
    const std::string_view text = sentence.substr(begin, end - begin);
    auto at = document->find(text);
    if (at == document->end()) {
      at = document->emplace(std::string(text), CandidateCounts()).first;
    }
    at->second.Add(counts);
  };
  // The refining pass leaves the candidates it read in the word net.
  for (const Cell& cell : graph.wordNet().cells()) {
    const bool proposal = cell.text == kOtherClass;
    const bool place = cell.text == kPlaceClass;
    if (!proposal && !place) continue;
    if (cell.row < 1 || cell.col >= atoms || cell.row >= cell.col ||
        !IsChineseSpan(graph, cell.row, cell.col)) {
      continue;
    }
    const size_t begin = offset[cell.row];
    const size_t end = offset[cell.col];
    bool inner = false;
    for (size_t b = begin + 1; b < end && !inner; ++b) inner = ends[b] != 0;
    const bool edges = ends[begin] != 0 && ends[end] != 0;
    CandidateCounts counts;
    counts.occurrences = 1;
    counts.edges = edges ? 1 : 0;
    counts.whole = edges && !inner ? 1 : 0;
    if (place) {
      counts.places = 1;
      counts.probability = 1;
      counts.tag = kTagNs;
    } else {
      // The proposal's cell value is scale * -ln p + base.
      const double scale = formation.costScale > 0 ? formation.costScale : 1;
      counts.probability =
          std::exp(-(cell.value - formation.costBase) / scale);
      counts.tag = cell.tag < 0 ? -cell.tag : kTagN;
    }
    add(cell.row, cell.col, counts);
  }
}

void GatherCandidates(CSegmenter& segmenter, std::string_view text,
                      CandidateMap* document) {
  const std::string zeroTerminated(text);
  const char* bytes = zeroTerminated.c_str();
  std::vector<char> chunk(kChunkBytes);
  CandidateMap own;
  size_t pos = 0;
  while (bytes[pos] != '\0') {
    size_t next = pos;
    const int length =
        NextChunk(pos, bytes, &next, chunk.data(), kMaxPipelineChunk);
    pos = next;
    // Chinese chunks of two characters or more go through the pipeline.
    if (length < 4 || static_cast<uint8_t>(chunk[0]) < 0x80) continue;
    if (segmenter.SegmentSentence(chunk.data())) {
      AddSentenceCandidates(
          segmenter, std::string_view(chunk.data(), static_cast<size_t>(length)),
          &own);
    }
  }
  for (auto& [word, counts] : own) {
    counts.documents = 1;
    auto at = document->find(word);
    if (at == document->end()) {
      document->emplace(word, counts);
    } else {
      at->second.Add(counts);
    }
  }
}

}  // namespace veldra

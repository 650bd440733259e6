#include "engine/tagging/path_scorer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/lexicon/file_bytes.h"

namespace veldra {

namespace {

const char kHeader[] = "veldra path scorer 1";
// Digits after the point of a written weight.
constexpr int kWeightDigits = 6;

// The next field of `line` from `*at`, fields separated by spaces.
std::string_view NextField(std::string_view line, std::size_t* at) {
  while (*at < line.size() && line[*at] == ' ') ++*at;
  const std::size_t start = *at;
  while (*at < line.size() && line[*at] != ' ') ++*at;
  return line.substr(start, *at - start);
}

// One "TEMPLATE KIND LENGTH WEIGHT" line into *index and *weight.
bool ParseWeightLine(std::string_view line, int* index, double* weight) {
  std::size_t at = 0;
  const std::string templ(NextField(line, &at));
  const std::string kind(NextField(line, &at));
  const std::string_view lengthField = NextField(line, &at);
  const std::string_view weightField = NextField(line, &at);
  if (!NextField(line, &at).empty() || weightField.empty()) return false;
  int length = 0;
  auto [lengthEnd, lengthError] = std::from_chars(
      lengthField.data(), lengthField.data() + lengthField.size(), length);
  if (lengthError != std::errc() ||
      lengthEnd != lengthField.data() + lengthField.size()) {
    return false;
  }
  auto [weightEnd, weightError] = std::from_chars(
      weightField.data(), weightField.data() + weightField.size(), *weight);
  if (weightError != std::errc() ||
      weightEnd != weightField.data() + weightField.size() ||
      !std::isfinite(*weight)) {
    return false;
  }
  *index = PathWeightIndex(templ, kind, length);
  return *index >= 0;
}

}  // namespace

CPathScorer::CPathScorer()
    : weights_(std::make_shared<const std::vector<double>>(
          JointPathWeights(JointSettings()))) {}

bool CPathScorer::Load(const std::string& path, std::string* error) {
  *this = CPathScorer();
  std::string bytes;
  bool missing = false;
  if (!ReadOptionalFileBytes(path, &bytes, &missing, error)) return false;
  if (missing) {
    missingFile_ = path;
    return true;
  }
  auto weights = std::make_shared<std::vector<double>>(kPathWeights, 0);
  std::string_view rest(bytes);
  int lineNumber = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string problem;
    if (lineNumber == 1) {
      if (line != kHeader) problem = std::string("not \"") + kHeader + "\"";
    } else if (!line.empty()) {
      int index = 0;
      double weight = 0;
      if (!ParseWeightLine(line, &index, &weight)) {
        problem = "not \"TEMPLATE KIND LENGTH WEIGHT\" of a known weight";
      } else {
        (*weights)[index] = weight;
      }
    }
    if (!problem.empty()) {
      if (error != nullptr) {
        *error = path + ":" + std::to_string(lineNumber) + ": " + problem;
      }
      *this = CPathScorer();
      return false;
    }
  }
  if (lineNumber == 0) {
    if (error != nullptr) *error = path + ": empty file";
    return false;
  }
  weights_ = std::move(weights);
  return true;
}

void CPathScorer::Costs(const PathFeatureScratch& features,
                        std::vector<double>* costs) const {
  const std::size_t cells = features.first.size() - 1;
  costs->resize(cells);
  for (std::size_t k = 0; k < cells; ++k) {
    (*costs)[k] = PathCellCost(features, k, *weights_);
  }
}

bool CPathScorer::Write(const std::vector<double>& weights,
                        const std::string& path, std::string* error) {
  std::string text = std::string(kHeader) + "\n";
  char number[64];
  for (std::size_t i = 0; i < weights.size() && i < kPathWeights; ++i) {
    auto [end, ec] = std::to_chars(number, number + sizeof(number), weights[i],
                                   std::chars_format::fixed, kWeightDigits);
    if (ec != std::errc()) continue;
    const std::string_view printed(number, end - number);
    if (printed.find_first_not_of("-0.") == std::string_view::npos) continue;
    text += PathWeightName(static_cast<int>(i));
    text += ' ';
    text += printed;
    text += '\n';
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    if (error != nullptr) *error = path + ": cannot create the file";
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    if (error != nullptr) *error = path + ": write error";
    return false;
  }
  return true;
}

}  // namespace veldra

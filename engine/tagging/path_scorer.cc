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

const char kLexicalName[] = "lexical";
constexpr int kKeyDigits = 16;

// A finite number that fills `field`.
bool ParseWeight(std::string_view field, double* weight) {
  auto [end, ec] =
      std::from_chars(field.data(), field.data() + field.size(), *weight);
  return !field.empty() && ec == std::errc() &&
         end == field.data() + field.size() && std::isfinite(*weight);
}

// One line into *index and *weight: "TEMPLATE KIND LENGTH WEIGHT", or
// "lexical KEY WEIGHT" (then *index is -1 and *key is set).
bool ParseWeightLine(std::string_view line, int* index, uint64_t* key,
                     double* weight) {
  std::size_t at = 0;
  const std::string templ(NextField(line, &at));
  if (templ == kLexicalName) {
    const std::string_view keyField = NextField(line, &at);
    const std::string_view weightField = NextField(line, &at);
    if (!NextField(line, &at).empty() || keyField.size() != kKeyDigits) {
      return false;
    }
    auto [keyEnd, keyError] = std::from_chars(
        keyField.data(), keyField.data() + keyField.size(), *key, 16);
    *index = -1;
    return keyError == std::errc() &&
           keyEnd == keyField.data() + keyField.size() &&
           ParseWeight(weightField, weight);
  }
  const std::string kind(NextField(line, &at));
  const std::string_view lengthField = NextField(line, &at);
  const std::string_view weightField = NextField(line, &at);
  if (!NextField(line, &at).empty()) return false;
  int length = 0;
  auto [lengthEnd, lengthError] = std::from_chars(
      lengthField.data(), lengthField.data() + lengthField.size(), length);
  if (lengthError != std::errc() ||
      lengthEnd != lengthField.data() + lengthField.size() ||
      !ParseWeight(weightField, weight)) {
    return false;
  }
  *index = PathWeightIndex(templ, kind, length);
  return *index >= 0;
}

// `weight` with kWeightDigits after the point, or empty when that prints
// as 0.
std::string_view PrintedWeight(double weight, char (&number)[64]) {
  auto [end, ec] = std::to_chars(number, number + sizeof(number), weight,
                                 std::chars_format::fixed, kWeightDigits);
  if (ec != std::errc()) return {};
  const std::string_view printed(number, end - number);
  if (printed.find_first_not_of("-0.") == std::string_view::npos) return {};
  return printed;
}

}  // namespace

CPathScorer::CPathScorer()
    : weights_(std::make_shared<const std::vector<double>>(
          JointPathWeights(JointSettings()))),
      lexical_(std::make_shared<const LexicalWeights>()) {}

double CPathScorer::LexicalWeight(uint64_t key) const {
  auto it = lexical_->find(key);
  return it == lexical_->end() ? 0 : it->second;
}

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
  auto lexical = std::make_shared<LexicalWeights>();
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
      uint64_t key = 0;
      double weight = 0;
      if (!ParseWeightLine(line, &index, &key, &weight)) {
        problem = "not \"TEMPLATE KIND LENGTH WEIGHT\" of a known weight";
      } else if (index >= 0) {
        (*weights)[index] = weight;
      } else {
        (*lexical)[key] = weight;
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
  lexical_ = std::move(lexical);
  return true;
}

void CPathScorer::Costs(const PathFeatureScratch& features,
                        std::vector<double>* costs) const {
  const std::size_t cells = features.first.size() - 1;
  costs->resize(cells);
  const bool keyed = features.firstKey.size() == cells + 1;
  for (std::size_t k = 0; k < cells; ++k) {
    double cost = PathCellCost(features, k, *weights_);
    if (keyed && !lexical_->empty()) {
      for (int i = features.firstKey[k]; i < features.firstKey[k + 1]; ++i) {
        cost += LexicalWeight(features.keys[i]);
      }
    }
    (*costs)[k] = cost;
  }
}

bool CPathScorer::Write(
    const std::vector<double>& weights, const std::string& path,
    std::string* error,
    const std::vector<std::pair<uint64_t, double>>& lexical) {
  std::string text = std::string(kHeader) + "\n";
  char number[64];
  for (std::size_t i = 0; i < weights.size() && i < kPathWeights; ++i) {
    const std::string_view printed = PrintedWeight(weights[i], number);
    if (printed.empty()) continue;
    text += PathWeightName(static_cast<int>(i));
    text += ' ';
    text += printed;
    text += '\n';
  }
  char key[kKeyDigits + 1];
  for (const auto& [k, w] : lexical) {
    const std::string_view printed = PrintedWeight(w, number);
    if (printed.empty()) continue;
    std::snprintf(key, sizeof(key), "%016llx",
                  static_cast<unsigned long long>(k));
    text += kLexicalName;
    text += ' ';
    text += key;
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

#include "engine/tagging/path_scorer.h"

#include <array>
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
// The length of a lexical line, about: room for the weights of a file is
// made from its size.
constexpr std::size_t kLexicalLineBytes = 34;

// Powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kExactDigits = 15;

// The value of a hexadecimal digit, 16 for any other byte.
constexpr std::array<uint8_t, 256> HexDigits() {
  std::array<uint8_t, 256> digits{};
  for (int c = 0; c < 256; ++c) {
    digits[c] = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 16;
  }
  return digits;
}
constexpr std::array<uint8_t, 256> kHexDigits = HexDigits();

// A key of kKeyDigits hexadecimal digits.
bool ParseKey(std::string_view field, uint64_t* key) {
  if (field.size() != kKeyDigits) return false;
  uint64_t value = 0;
  unsigned bad = 0;
  for (const char c : field) {
    const unsigned digit = kHexDigits[static_cast<unsigned char>(c)];
    bad |= digit;
    value = value << 4 | (digit & 15);
  }
  *key = value;
  return (bad & 16) == 0;
}

// The digits of `text` from `*at` on, appended to *value; how many.
int AppendDigits(std::string_view text, std::size_t* at, uint64_t* value) {
  int count = 0;
  for (; *at < text.size() && text[*at] >= '0' && text[*at] <= '9'; ++*at) {
    *value = *value * 10 + static_cast<uint64_t>(text[*at] - '0');
    ++count;
  }
  return count;
}

// A number written "[-]DIGITS.DIGITS" with at most 15 digits in all, as
// the trainer writes weights: their integer over a power of ten, both exact,
// and a division rounds correctly, so the result is the double nearest to
// the written number, as from_chars gives, at a fraction of its cost.
// False for any other shape.
bool ParseFixedDecimal(std::string_view field, double* weight) {
  const bool negative = !field.empty() && field[0] == '-';
  std::size_t at = negative ? 1 : 0;
  uint64_t digits = 0;
  const int whole = AppendDigits(field, &at, &digits);
  if (whole == 0 || at >= field.size() || field[at] != '.') return false;
  ++at;
  const int fraction = AppendDigits(field, &at, &digits);
  if (fraction == 0 || at != field.size() || whole + fraction > kExactDigits) {
    return false;
  }
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
  *weight = negative ? -value : value;
  return true;
}

// A finite number that fills `field`.
bool ParseWeight(std::string_view field, double* weight) {
  if (ParseFixedDecimal(field, weight)) return true;
  auto [end, ec] =
      std::from_chars(field.data(), field.data() + field.size(), *weight);
  return !field.empty() && ec == std::errc() &&
         end == field.data() + field.size() && std::isfinite(*weight);
}

// One line into *index and *weight: "TEMPLATE KIND LENGTH WEIGHT", or
// "lexical KEY WEIGHT" (then *index is -1 and *key is set).
bool ParseWeightLine(std::string_view line, int* index, uint64_t* key,
                     double* weight) {
  // Nearly every line of a file is a lexical one as the trainer writes it:
  // "lexical ", the key, one space, the weight.
  constexpr std::string_view kLexicalStart = "lexical ";
  constexpr std::size_t kWeightAt = kLexicalStart.size() + kKeyDigits + 1;
  if (line.size() > kWeightAt && line.substr(0, kLexicalStart.size()) == kLexicalStart &&
      line[kWeightAt - 1] == ' ' &&
      ParseKey(line.substr(kLexicalStart.size(), kKeyDigits), key) &&
      ParseWeight(line.substr(kWeightAt), weight)) {
    *index = -1;
    return true;
  }
  std::size_t at = 0;
  const std::string templ(NextField(line, &at));
  if (templ == kLexicalName) {
    const std::string_view keyField = NextField(line, &at);
    const std::string_view weightField = NextField(line, &at);
    *index = -1;
    return NextField(line, &at).empty() && ParseKey(keyField, key) &&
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
      lexical_(std::make_shared<const CLexicalWeights>()) {}

bool CPathScorer::Load(const std::string& path, std::string* error) {
  *this = CPathScorer();
  CFileBytes file;
  bool missing = false;
  if (!file.ReadOptional(path, &missing, error)) return false;
  const std::string_view bytes = file.bytes();
  if (missing) {
    missingFile_ = path;
    return true;
  }
  auto weights = std::make_shared<std::vector<double>>(kPathWeights, 0);
  auto lexical =
      std::make_shared<CLexicalWeights>(bytes.size() / kLexicalLineBytes);
  std::string_view rest = bytes;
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
        lexical->Add(key, weight);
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

void CPathScorer::SaveTables(CTableWriter* out) const {
  out->PutArray(*weights_);
  lexical_->SaveTables(out);
}

bool CPathScorer::LoadTables(CTableReader* in) {
  *this = CPathScorer();
  auto weights = std::make_shared<std::vector<double>>();
  auto lexical = std::make_shared<CLexicalWeights>();
  if (!in->GetArray(weights.get(), "the path scorer's weights")) return false;
  if (weights->size() != kPathWeights) {
    return in->Fail("the path scorer's weights are " +
                    std::to_string(weights->size()) + ", not " +
                    std::to_string(kPathWeights));
  }
  for (const double weight : *weights) {
    if (!std::isfinite(weight)) {
      return in->Fail("a path scorer weight is not a finite number");
    }
  }
  if (!lexical->LoadTables(in)) return false;
  weights_ = std::move(weights);
  lexical_ = std::move(lexical);
  return true;
}

void CPathScorer::Costs(const PathFeatureScratch& features,
                        std::vector<double>* costs) const {
  const std::size_t cells = features.first.size() - 1;
  costs->resize(cells);
  const bool keyed = features.firstKey.size() == cells + 1 &&
                     lexical_->size() != 0;
  // The table is megabytes and its slots are met at random: each key's
  // slot is fetched a few keys ahead of its lookup.
  constexpr std::size_t kFetchAhead = 8;
  const std::size_t keyCount =
      keyed ? static_cast<std::size_t>(features.firstKey[cells]) : 0;
  for (std::size_t i = 0; i < kFetchAhead && i < keyCount; ++i) {
    lexical_->Prefetch(features.keys[i]);
  }
  for (std::size_t k = 0; k < cells; ++k) {
    double cost = PathCellCost(features, k, *weights_);
    if (keyed) {
      for (int i = features.firstKey[k]; i < features.firstKey[k + 1]; ++i) {
        const std::size_t ahead = static_cast<std::size_t>(i) + kFetchAhead;
        if (ahead < keyCount) lexical_->Prefetch(features.keys[ahead]);
        cost += lexical_->Find(features.keys[i]);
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

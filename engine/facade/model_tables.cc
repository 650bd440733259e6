#include "engine/facade/model_tables.h"

#include <cstdint>
#include <cstring>

#include "engine/lexicon/file_bytes.h"
#include "engine/tagging/path_features.h"
#include "engine/tagging/span.h"
#include "engine/tagging/word_records.h"

namespace veldra {

namespace {

// The file's first eight bytes; the digits are the format's version.
constexpr char kMagic[8] = {'V', 'L', 'D', 'T', 'A', 'B', '0', '6'};

// The data files the tables are built from, in the header's order.
constexpr const char* kSources[] = {
    "coreDict.dct", "lexical.ctx", "BigramDict.dct", "nr.dct", "nr.ctx",
    "ns.dct",       "ns.ctx",      "tr.dct",         "tr.ctx", "postag.mdl",
    "scorer.mdl",   "wordform.mdl",
};
constexpr std::size_t kSourceCount = sizeof kSources / sizeof kSources[0];

// The size recorded for a file that is not there.
constexpr std::uint64_t kMissing = ~std::uint64_t{0};

// What the tables' contents depend on besides the files: the record's
// layout and the number of role candidates a record lists.
constexpr std::uint64_t kLayout =
    sizeof(LexicalRecord) | std::uint64_t{kRecordKinds} << 16 |
    std::uint64_t{kMaxListedTags} << 24;

// What the path scorer's compiled weights stand for: the name of each, in
// order. A program whose scorer has other features reads the tables as out
// of date.
std::uint64_t ScorerLayout() {
  std::string names;
  for (int i = 0; i < kPathWeights; ++i) {
    names += PathWeightName(i);
    names += '\n';
  }
  return HashBytes(names);
}

struct SourceStamp {
  std::uint64_t size = kMissing;
  std::uint64_t hash = 0;
};

bool StampOf(const std::string& path, SourceStamp* stamp, std::string* error) {
  CFileBytes file;
  bool missing = false;
  if (!file.ReadOptional(path, &missing, error)) return false;
  *stamp = missing ? SourceStamp{}
                   : SourceStamp{file.bytes().size(), HashBytes(file.bytes())};
  return true;
}

std::uint64_t MagicWord() {
  std::uint64_t word = 0;
  std::memcpy(&word, kMagic, sizeof word);
  return word;
}

}  // namespace

bool WriteTablesHeader(const std::string& dataDir, CTableWriter* out,
                       std::string* error) {
  out->PutUint64(MagicWord());
  out->PutUint64(kLayout);
  out->PutUint64(ScorerLayout());
  out->PutUint64(kSourceCount);
  for (const char* name : kSources) {
    SourceStamp stamp;
    if (!StampOf(dataDir + "/" + name, &stamp, error)) return false;
    out->PutText(name);
    out->PutUint64(stamp.size);
    out->PutUint64(stamp.hash);
  }
  return true;
}

TablesMatch ReadTablesHeader(const std::string& dataDir, CTableReader* in,
                             std::string* error) {
  std::uint64_t magic = 0, layout = 0, scorerLayout = 0, sources = 0;
  if (!in->GetUint64(&magic, "the header")) {
    *error = in->error();
    return TablesMatch::kBroken;
  }
  // Another format (an older release's file) is only out of date.
  if (std::memcmp(&magic, kMagic, 6) != 0) {
    *error = "not a table file";
    return TablesMatch::kBroken;
  }
  if (magic != MagicWord()) return TablesMatch::kStale;
  if (!in->GetUint64(&layout, "the header") ||
      !in->GetUint64(&scorerLayout, "the header") ||
      !in->GetUint64(&sources, "the header")) {
    *error = in->error();
    return TablesMatch::kBroken;
  }
  if (layout != kLayout || scorerLayout != ScorerLayout() ||
      sources != kSourceCount) {
    return TablesMatch::kStale;
  }
  bool current = true;
  for (const char* name : kSources) {
    std::string recorded;
    SourceStamp stamp;
    if (!in->GetText(&recorded, "the source files") ||
        !in->GetUint64(&stamp.size, "the source files") ||
        !in->GetUint64(&stamp.hash, "the source files")) {
      *error = in->error();
      return TablesMatch::kBroken;
    }
    if (!current || recorded != name) {
      current = false;
      continue;
    }
    SourceStamp now;
    std::string ignored;
    // A file that cannot be read is the loader's error to name.
    current = StampOf(dataDir + "/" + name, &now, &ignored) &&
              now.size == stamp.size && now.hash == stamp.hash;
  }
  return current ? TablesMatch::kCurrent : TablesMatch::kStale;
}

}  // namespace veldra

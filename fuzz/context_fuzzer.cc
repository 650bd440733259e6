// Fuzz target: a .ctx file read from arbitrary bytes, then queried and
// dumped. When the tag table is in ascending order (as the tagger needs and
// the trainer writes it), its dump must build back into the same statistics.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "fuzz/fuzz_check.h"
#include "tools/dict_text.h"

using veldra::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // LoadFile takes a path, so the input bytes are given one through MemoryFile.
  const veldra::fuzz::MemoryFile file(
      std::string_view(reinterpret_cast<const char*>(data), size));
  veldra::CContextStat stat;
  std::string error;
  if (!stat.LoadFile(file.path(), &error)) {
    Check(!error.empty(), "a refused file comes with a reason");
    Check(stat.tagTable().empty() && stat.records().empty(),
          "a refused file leaves the statistics empty");
    return 0;
  }
  const std::vector<int>& tags = stat.tagTable();
  // The caps keep the work to 16 tags and 256 ordered pairs, however long a table the input
  // declares.
  for (std::size_t i = 0; i < tags.size() && i < 16; ++i) {
    stat.TagFrequency(tags[i]);
    for (std::size_t j = 0; j < tags.size() && j < 16; ++j) {
      const double score = stat.TransitionScore(tags[i], tags[j]);
      // NaN is the one double that differs from itself, so this fails for NaN but lets infinities
      // pass.
      Check(score == score, "a transition score is a number");
    }
  }
  // Asks for a fixed pair that the table need not hold; the score is not looked at.
  stat.TransitionScore(0, -1);

  bool ascending = true;
  // The comparison is strict, so a repeated tag also counts as out of order, while a table of no
  // tags or one tag passes.
  for (std::size_t i = 1; i < tags.size(); ++i) {
    ascending = ascending && tags[i - 1] < tags[i];
  }
  // Tables over 512 tags skip the round trip as well, which bounds the size of the dump.
  if (!ascending || tags.size() > 512) return 0;
  const std::string text = veldra::ContextToText(stat);
  std::vector<int> tagTable;
  std::vector<veldra::ContextRecord> records;
  Check(veldra::ParseContextText(text, &tagTable, &records, &error),
        "the dump of loaded statistics builds back");
  Check(tagTable == tags, "the tag table comes back");
  // Compared before the loop, which uses the same index into both lists.
  Check(records.size() == stat.records().size(), "every record comes back");
  for (std::size_t r = 0; r < records.size(); ++r) {
    const veldra::ContextRecord& a = records[r];
    const veldra::ContextRecord& b = stat.records()[r];
    Check(a.key == b.key && a.totalFrequency == b.totalFrequency &&
              a.tagFrequencies == b.tagFrequencies &&
              a.transitions == b.transitions,
          "a record comes back with the same counts");
  }
  return 0;
}

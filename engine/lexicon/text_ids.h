// CTextIds: numbers texts 0, 1, 2... in the order they are first given, and
// finds a text's number by one probe of a flat open-addressing table. The
// texts are kept side by side in one buffer. The word-id tables built at
// load (bigram pairs, per-word tagging records) number their words here.
//
// Thread-safety: Intern and Reserve need exclusive access; Find and Text
// are const and may run concurrently. Numberings read from a table file
// are views of it until Intern or Reserve changes them.
#ifndef VELDRA_ENGINE_LEXICON_TEXT_IDS_H_
#define VELDRA_ENGINE_LEXICON_TEXT_IDS_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/lexicon/table_array.h"

namespace veldra {

class CTableReader;
class CTableWriter;

class CTextIds {
 public:
  static constexpr int kNone = -1;

  // Room for `texts` texts without growing the table.
  void Reserve(std::size_t texts);
  // The number of `text`, given one when it has none yet.
  int Intern(std::string_view text);
  // The number of `text`, or kNone.
  int Find(std::string_view text) const;
  // The text of 0 <= id < size().
  std::string_view Text(int id) const {
    const std::size_t start = starts_[id];
    const std::size_t end = static_cast<std::size_t>(id) + 1 < starts_.size()
                                ? starts_[id + 1]
                                : bytes_.size();
    return std::string_view(bytes_.data() + start, end - start);
  }
  int size() const { return static_cast<int>(starts_.size()); }

  // The numbering as tables (engine/lexicon/table_file.h), and back: a
  // numbering read is checked (ids and offsets in range, every probe ends)
  // and answers as the one written; false, with the reader's error, when
  // the tables are malformed.
  void SaveTables(CTableWriter* out) const;
  bool LoadTables(CTableReader* in);

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t id = kNone;  // kNone marks an empty slot
  };
  static std::uint32_t Hash(std::string_view text);
  void Rehash(std::size_t slots);

  CTableArray<char> bytes_;            // every text, in id order
  CTableArray<std::uint32_t> starts_;  // per id, its first byte
  CTableArray<Slot> slots_;            // a power of two, or empty
};

}  // namespace veldra

#endif  // VELDRA_ENGINE_LEXICON_TEXT_IDS_H_

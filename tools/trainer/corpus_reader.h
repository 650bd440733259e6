// Reading a hand-annotated corpus in the People's Daily format: one
// paragraph per line, "word/tag" tokens separated by spaces, an id token
// ("20260101-01-001-001/m") first, compound names in brackets with their own
// tag after the closing bracket ("[中央/n  电台/n]nt"). The reader drops the
// id, strips every CR, flattens compounds into their inner words and maps the
// tags to tag handles. Stateless functions; thread-safe.
#ifndef VELDRA_TOOLS_TRAINER_CORPUS_READER_H_
#define VELDRA_TOOLS_TRAINER_CORPUS_READER_H_

#include <string>
#include <string_view>
#include <vector>

namespace veldra {

struct CorpusToken {
  std::string word;      // GBK
  int tag = 0;           // tag handle
  int compoundTag = 0;   // tag of the bracketed compound around it, 0 if none
  int compoundId = -1;   // numbers the compounds of a paragraph, -1 if none
};

struct CorpusParagraph {
  std::string id;       // "20260101-01-001-001", empty when the line had none
  int lineNumber = 0;   // 1-based line of the file
  std::vector<CorpusToken> tokens;

  // "20260101-01-001": date, page and article of the paragraph.
  std::string ArticleKey() const;
  // "20260101".
  std::string Day() const;
  // The page (01 in the id above: a page is one of the paper's sections);
  // 0 when the id has none.
  int Page() const;
};

// Maps a corpus tag to a tag handle: lower-cases the morpheme tags
// (Ng -> ng, Vg -> vg, ...) and repairs the one-off typos (vvn -> vn,
// na -> n, Yg -> y). False for a tag that is not one or two ASCII letters
// after the repair.
bool MapCorpusTag(std::string_view tag, int* handle);

// Parses one line (without its line feed; CRs anywhere are ignored). A line
// of only white space gives a paragraph without tokens. False with *error
// (naming the line) on a malformed token or bracket.
bool ParseCorpusLine(std::string_view line, int lineNumber,
                     CorpusParagraph* paragraph, std::string* error);

// Reads a whole corpus file; blank lines are skipped. False with *error
// naming the file (and the line) when it cannot be read or is malformed.
bool ReadCorpus(const std::string& path, std::vector<CorpusParagraph>* out,
                std::string* error);
bool ParseCorpusText(std::string_view text, const std::string& name,
                     std::vector<CorpusParagraph>* out, std::string* error);

}  // namespace veldra

#endif  // VELDRA_TOOLS_TRAINER_CORPUS_READER_H_

// The text form of the data files, as `veldra dict dump` prints it and
// `veldra dict build` reads it back.
//
// A dictionary (.dct) becomes a header line, a comment line and one line per
// entry in file order: the full word (a Chinese bucket's first character put
// back), a tab, the tag (TagName: letters for one- or two-letter tags, else
// the decimal number), a tab, the frequency.
//
//   # veldra dictionary
//   # word<TAB>tag<TAB>frequency
//   中国<TAB>ns<TAB>120
//
// Context statistics (.ctx) become a header line, comment lines and
// space-separated records: "tags" with the tag table, then per context
// record "record KEY TOTAL", its "freq TAG COUNT" lines and its
// "trans PREVIOUS FOLLOWING COUNT" lines; zero counts are left out.
//
// When reading, blank lines and lines that begin with '#' are skipped; a
// dictionary line may separate its fields by spaces instead of tabs when it
// has no tab at all. The words are UTF-8 or GBK (TextEncoding); the
// context text is ASCII. Stateless functions; thread-safe.
#ifndef VELDRA_TOOLS_DICT_TEXT_H_
#define VELDRA_TOOLS_DICT_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/text/encoding.h"

namespace veldra {

enum class DataKind { kUnknown, kDictionary, kContext };

extern const char kDictionaryTextHeader[];  // "# veldra dictionary"
extern const char kContextTextHeader[];     // "# veldra context statistics"

// ".dct" or ".ctx" at the end of a file name, in any case.
DataKind DataKindOfPath(std::string_view path);
// The kind named by the header on the first line of a text.
DataKind DataKindOfText(std::string_view text);

// The text of a loaded dictionary. Fails (naming the entry) when a word
// holds a tab or a line break, or, for UTF-8, is not GBK that converts to
// UTF-8 and back unchanged.
bool DictionaryToText(const CDictionary& dict, TextEncoding encoding,
                      std::string* text, std::string* error);

// Parses dictionary text into GBK words, with the line number of each. Fails
// with "line N: ..." on a malformed line, a word that is not in the
// encoding, has no bucket, holds a zero byte or a carriage return or is
// longer than 99 bytes, and a repeated (word, tag) pair.
bool ParseDictionaryText(std::string_view text, TextEncoding encoding,
                         std::vector<WordRecord>* words,
                         std::vector<int>* lineNumbers, std::string* error);

std::string ContextToText(const CContextStat& stat);

// Parses context text. Fails with "line N: ..." on a malformed line, a tag
// table that is missing, repeated or not in ascending order, a tag not in
// the table and a count given twice.
bool ParseContextText(std::string_view text, std::vector<int>* tagTable,
                      std::vector<ContextRecord>* records, std::string* error);

// The dump of the data file at `path`, a .dct or a .ctx by its name. Errors
// name the file.
bool DumpDataFile(const std::string& path, TextEncoding encoding,
                  std::string* text, std::string* error);

// Writes the data file `outPath` from dump text. Its kind comes from the
// text's header, or else from the name of `outPath`. Errors say
// "line N: ..." for faults in the text.
bool BuildDataFile(std::string_view text, const std::string& outPath,
                   TextEncoding encoding, std::string* error);

}  // namespace veldra

#endif  // VELDRA_TOOLS_DICT_TEXT_H_

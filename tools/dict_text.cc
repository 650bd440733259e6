/*
 * Converts dictionaries and context statistics to line-based text and back. Dumping chooses the
 * loader by file extension and renders the loaded object; building chooses the parser by the
 * text's header or the output name, then passes the parsed records to the writer. Dictionary text
 * is assembled and checked in GBK, with UTF-8 converted as a whole on the way in or out. The line
 * number is the common thread for errors: it counts from 1 and includes comments and blank lines,
 * so the splitting helpers must not drop a line.
 */
#include "tools/dict_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "engine/text/encoding.h"
#include "engine/text/tag_handle.h"

namespace veldra {

// Both strings are written as the first line of a dump and compared whole by DataKindOfText. If
// one changes, dumps made earlier are no longer known by their header.
const char kDictionaryTextHeader[] = "# veldra dictionary";
const char kContextTextHeader[] = "# veldra context statistics";

namespace {

// A .ctx record holds N x N counts; tag tables beyond this size are taken
// for a mistake rather than allocated (real tables have well under 200).
constexpr std::size_t kMaxContextTags = 4096;

std::string LineError(int line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

// Left in place, the mark would be part of the first line, which would then neither equal a header
// nor begin with '#'.
std::string_view StripBom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The lines of `text` without their line feeds and trailing CRs. A final
// line feed does not start another line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into `text` and are valid only while its buffer lives. Empty lines are kept so
  // that index + 1 is the line number: "a\r\n\nb\n" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // One CR at most is taken off; others stay in the line for the parsers to judge.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Blanks are trimmed first, so an indented '#' also starts a comment.
bool SkippedLine(std::string_view line) {
  line = TrimBlanks(line);
  return line.empty() || line.front() == '#';
}

// Fields separated by runs of spaces and tabs.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A dictionary line: fields between tabs when there is a tab, else between
// runs of spaces.
std::vector<std::string_view> SplitDictionaryLine(std::string_view line) {
  // Once there is a tab, spaces belong to the fields, so a word may contain them, and empty fields
  // are kept: "a<TAB><TAB>5" has three fields, the middle one empty. Splitting on blanks never
  // yields an empty field.
  if (line.find('\t') == std::string_view::npos) return SplitBlanks(line);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

bool ParseInt32(std::string_view text, int* value) {
  text = TrimBlanks(text);
  // The sign is not counted as a digit, so "-" alone has zero digits and is refused.
  std::size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  // Ten digits are enough for any 32-bit number and cannot overflow strtoll. 2147483648 passes
  // this test and fails the range check below, while -2147483648 passes both. Zero padding beyond
  // ten digits is refused too.
  if (digits == 0 || digits > 10) return false;
  for (std::size_t i = text.size() - digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  long long v = std::strtoll(std::string(text).c_str(), nullptr, 10);
  if (v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// Fields split at tabs can still carry spaces around the tag, hence the trim.
bool ParseTag(std::string_view text, int* tag) {
  return ParseTagName(std::string(TrimBlanks(text)), tag);
}

int LineOfOffset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Only `a` is folded, and only its ASCII letters, so `b` must be passed in lower case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace


namespace {

// Why a file that is no .dct or .ctx has no dump: the data files without a
// text form, by their name's end, say what they are instead.
std::string NoDumpReason(std::string_view path) {
  struct Known {
    const char* extension;
    const char* reason;
  };
  // The first match wins, so "postag.mdl" must stand before ".mdl", which its names also end with.
  // Extensions are written in lower case for EqualsIgnoringCase.
  static constexpr Known kKnown[] = {
      {"postag.mdl",
       "the part-of-speech model has no text form to dump; its byte layout "
       "is in docs/data-format.md (section postag.mdl)"},
      {".mdl",
       "the word-formation model has no text form to dump; its byte layout "
       "is in docs/data-format.md (section wordform.mdl)"},
      {".txt", "a text file already (the stop words are one per line)"},
  };
  for (const Known& known : kKnown) {
    const std::string_view extension = known.extension;
    if (path.size() >= extension.size() &&
        EqualsIgnoringCase(path.substr(path.size() - extension.size()),
                           extension)) {
      return known.reason;
    }
  }
  return "not a .dct or .ctx file name (dump reads dictionaries and context "
         "statistics)";
}

}  // namespace

DataKind DataKindOfPath(std::string_view path) {
  // Guards the unsigned subtraction below, which would wrap around for a shorter path.
  if (path.size() < 4) return DataKind::kUnknown;
  std::string_view extension = path.substr(path.size() - 4);
  if (EqualsIgnoringCase(extension, ".dct")) return DataKind::kDictionary;
  if (EqualsIgnoringCase(extension, ".ctx")) return DataKind::kContext;
  return DataKind::kUnknown;
}

DataKind DataKindOfText(std::string_view text) {
  // The header can only be on the first line, so 256 bytes are enough and a large text is not
  // split twice. A blank line or another comment before the header makes the kind unknown.
  std::vector<std::string_view> lines = SplitLines(StripBom(text).substr(
      0, std::min<std::size_t>(text.size(), 256)));
  if (lines.empty()) return DataKind::kUnknown;
  std::string_view first = TrimBlanks(lines[0]);
  if (first == kDictionaryTextHeader) return DataKind::kDictionary;
  if (first == kContextTextHeader) return DataKind::kContext;
  return DataKind::kUnknown;
}

// Builds the whole text in GBK and converts it once at the end. Each entry gives exactly one line,
// which is why words with line breaks are refused: a byte offset reported by the conversion can
// then be turned into a line, and the line into a bucket and entry.
bool DictionaryToText(const CDictionary& dict, TextEncoding encoding,
                      std::string* text, std::string* error) {
  std::string gbk = std::string(kDictionaryTextHeader) +
                    "\n# word<TAB>tag<TAB>frequency\n";
  // Must equal the number of line feeds in the starting text above, or errors would name the wrong
  // entry.
  const int headerLines = 2;
  // Bucket and entry of every entry line, to name them in errors.
  std::vector<std::pair<int, int>> where;
  auto name = [&](std::size_t line) {
    return "bucket " + std::to_string(where[line].first) + ", entry " +
           std::to_string(where[line].second) + " (line " +
           std::to_string(line + headerLines + 1) + ")";
  };
  for (int b = 0; b < kBucketCount; ++b) {
    const DictBucket entries = dict.Bucket(b);
    std::string prefix = CDictionary::BucketPrefix(b);
    for (std::size_t e = 0; e < entries.size(); ++e) {
      where.emplace_back(b, static_cast<int>(e));
      const std::string_view stored = entries.TextAt(e);
      // The length 4 is given because the set includes a zero byte, where a plain literal would
      // end.
      if (stored.find_first_of(std::string_view("\t\n\r\0", 4)) !=
          std::string::npos) {
        if (error != nullptr) {
          *error = name(where.size() - 1) +
                   ": the word holds a tab, a line break or a zero byte and "
                   "cannot be shown as a line";
        }
        return false;
      }
      gbk += prefix;
      gbk += stored;
      gbk += '\t';
      gbk += TagName(entries[e].tag);
      gbk += '\t';
      gbk += std::to_string(entries[e].frequency);
      gbk += '\n';
    }
  }
  // GBK output is the stored bytes as they are, so it needs no conversion and no round-trip check.
  // This is why the errors below suggest it.
  if (encoding == TextEncoding::Gbk) {
    *text = std::move(gbk);
    return true;
  }
  std::size_t bad = 0;
  if (!GbkToUtf8(gbk, text, &bad)) {
    if (error != nullptr) {
      *error = name(LineOfOffset(gbk, bad) - headerLines - 1) +
               ": the word is not GBK text that UTF-8 can show; dump with "
               "--encoding gbk";
    }
    return false;
  }
  // The text must build back into the same bytes.
  std::string back;
  if (!Utf8ToGbk(*text, &back) || back != gbk) {
    std::size_t differ = 0;
    while (differ < back.size() && differ < gbk.size() &&
           back[differ] == gbk[differ]) {
      ++differ;
    }
    if (error != nullptr) {
      *error = name(LineOfOffset(gbk, differ) - headerLines - 1) +
               ": the word does not convert to UTF-8 and back unchanged; "
               "dump with --encoding gbk";
    }
    return false;
  }
  return true;
}

// The two output vectors grow together, so (*lineNumbers)[i] is the line of (*words)[i]. Both are
// cleared first, and after a failure they hold the entries read before the bad line.
bool ParseDictionaryText(std::string_view text, TextEncoding encoding,
                         std::vector<WordRecord>* words,
                         std::vector<int>* lineNumbers, std::string* error) {
  words->clear();
  lineNumbers->clear();
  auto fail = [&](int line, const std::string& message) {
    if (error != nullptr) *error = LineError(line, message);
    return false;
  };
  // Holds the bytes that `gbk` and all the GBK fields view after a conversion, so it must outlive
  // the loop and stay unchanged.
  std::string converted;
  std::string_view original = text;
  std::string_view gbk = text;
  if (encoding == TextEncoding::Utf8) {
    // The mark is removed before conversion, so byte offsets in errors count from the text after
    // it.
    original = StripBom(text);
    std::size_t bad = 0;
    if (!Utf8ToGbk(original, &converted, &bad)) {
      return fail(LineOfOffset(original, bad),
                  "not UTF-8, or a character GBK cannot encode (byte " +
                      std::to_string(bad) + " of the text)");
    }
    gbk = converted;
  }
  // Line breaks, tabs and spaces are the same bytes in both encodings, and
  // no GBK character holds them, so the lines and fields correspond.
  std::vector<std::string_view> originalLines = SplitLines(original);
  std::vector<std::string_view> gbkLines = SplitLines(gbk);
  std::unordered_map<std::string, int> seen;
  for (std::size_t i = 0; i < gbkLines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (SkippedLine(gbkLines[i])) continue;
    std::vector<std::string_view> fields = SplitDictionaryLine(gbkLines[i]);
    // The same line in the user's encoding, used only for messages; the record itself is made from
    // the GBK fields.
    std::vector<std::string_view> shown = SplitDictionaryLine(originalLines[i]);
    if (fields.size() != 3) {
      return fail(line, "expected word<TAB>tag<TAB>frequency, found " +
                            std::to_string(fields.size()) + " fields");
    }
    std::string shownWord(shown[0]);
    WordRecord record;
    record.word = std::string(fields[0]);
    if (!ParseTag(fields[1], &record.tag)) {
      return fail(line, "bad tag '" + std::string(shown[1]) +
                            "': expected one or two letters or a number");
    }
    if (!ParseInt32(fields[2], &record.frequency)) {
      return fail(line, "bad frequency '" + std::string(shown[2]) +
                            "': expected a 32-bit number");
    }
    // Done while the word may still hold a zero byte: c_str() ends there, but the bucket depends
    // on how the word begins.
    if (CDictionary::BucketOf(record.word.c_str()) < 0) {
      return fail(line, "the word '" + shownWord +
                            "' does not begin with a GB2312 Chinese character "
                            "or a delimiter, so no bucket can hold it");
    }
    // Lookups take zero-terminated words, so no lookup could reach it.
    if (record.word.find('\0') != std::string::npos) {
      return fail(line, "the word holds a zero byte");
    }
    // A line break inside a word could not come back from a dump.
    if (record.word.find('\r') != std::string::npos) {
      return fail(line, "the word holds a carriage return");
    }
    // With kMaxWordBytes at 100, a word of 99 bytes passes and one of 100 fails, which leaves a
    // byte for the terminating zero.
    if (record.word.size() >= static_cast<std::size_t>(kMaxWordBytes)) {
      return fail(line, "the word '" + shownWord + "' has " +
                            std::to_string(record.word.size()) +
                            " bytes in GBK, more than " +
                            std::to_string(kMaxWordBytes - 1));
    }
    // The zero byte keeps word and tag apart, and the check above ensures no word contains one.
    // Without it, a word ending in "1" with tag 2 would share a key with the shorter word and tag
    // 12. The same word under different tags is allowed.
    std::string key = record.word;
    key += '\0';
    key += std::to_string(record.tag);
    // emplace leaves an existing entry alone, so it->second is still the line where the pair first
    // appeared.
    auto [it, inserted] = seen.emplace(key, line);
    if (!inserted) {
      return fail(line, "the word '" + shownWord + "' with tag " +
                            TagName(record.tag) + " repeats line " +
                            std::to_string(it->second));
    }
    words->push_back(std::move(record));
    lineNumbers->push_back(line);
  }
  return true;
}

// Writes the tag table once, then each record with its counts by tag name. `transitions` is a flat
// n x n table with one row per previous tag.
std::string ContextToText(const CContextStat& stat) {
  const std::vector<int>& tags = stat.tagTable();
  const std::size_t n = tags.size();
  // The literal ends in "tags" without a line feed, so the loop below continues that line. An
  // empty table gives a bare "tags" line, which the parser accepts.
  std::string out = std::string(kContextTextHeader) +
                    "\n# tags: the tag table; record KEY TOTAL; freq TAG COUNT;"
                    "\n# trans PREVIOUS FOLLOWING COUNT (zero counts are left "
                    "out)\ntags";
  for (int tag : tags) out += " " + TagName(tag);
  out += '\n';
  for (const ContextRecord& record : stat.records()) {
    out += "record " + std::to_string(record.key) + " " +
           std::to_string(record.totalFrequency) + "\n";
    // Both sizes are tested because a record's count array may be shorter than the tag table.
    for (std::size_t i = 0; i < n && i < record.tagFrequencies.size(); ++i) {
      // Nothing is lost by leaving out zeros, since ParseContextText starts every count at zero.
      if (record.tagFrequencies[i] == 0) continue;
      out += "freq " + TagName(tags[i]) + " " +
             std::to_string(record.tagFrequencies[i]) + "\n";
    }
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t c = 0; c < n; ++c) {
        // With three tags, previous 1 and following 2 give 1 * 3 + 2 = 5. ParseContextText uses
        // the same formula, so the two must change together.
        std::size_t k = p * n + c;
        if (k >= record.transitions.size() || record.transitions[k] == 0) {
          continue;
        }
        out += "trans " + TagName(tags[p]) + " " + TagName(tags[c]) + " " +
               std::to_string(record.transitions[k]) + "\n";
      }
    }
  }
  return out;
}

// Reads line by line, and the order matters: one "tags" line fixes the table and its size n, each
// "record" opens a new record, and "freq" and "trans" lines fill the latest one. After a failure
// the outputs may hold part of the text.
bool ParseContextText(std::string_view text, std::vector<int>* tagTable,
                      std::vector<ContextRecord>* records,
                      std::string* error) {
  tagTable->clear();
  records->clear();
  auto fail = [&](int line, const std::string& message) {
    if (error != nullptr) *error = LineError(line, message);
    return false;
  };
  bool haveTags = false;
  std::size_t n = 0;
  // Which counts of the current record were given, to refuse repeats.
  std::vector<char> freqSeen;
  std::vector<char> transSeen;
  std::vector<std::string_view> lines = SplitLines(StripBom(text));
  auto indexOf = [&](std::string_view name, int line, std::size_t* index) {
    int tag;
    if (!ParseTag(name, &tag)) {
      return fail(line, "bad tag '" + std::string(name) + "'");
    }
    // The binary search relies on the strictly ascending order enforced when the "tags" line is
    // read.
    auto it = std::lower_bound(tagTable->begin(), tagTable->end(), tag);
    if (it == tagTable->end() || *it != tag) {
      return fail(line, "the tag '" + std::string(name) +
                            "' is not in the tag table");
    }
    *index = it - tagTable->begin();
    return true;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    if (SkippedLine(lines[i])) continue;
    // SkippedLine has already passed over blank lines, so f[0] exists.
    std::vector<std::string_view> f = SplitBlanks(lines[i]);
    if (f[0] == "tags") {
      if (haveTags) return fail(line, "a second 'tags' line");
      haveTags = true;
      // Checked before any record is sized: even at the limit of 4096 tags, each record takes
      // 16,777,216 transition counts.
      if (f.size() - 1 > kMaxContextTags) {
        return fail(line, std::to_string(f.size() - 1) + " tags, more than " +
                              std::to_string(kMaxContextTags));
      }
      for (std::size_t k = 1; k < f.size(); ++k) {
        int tag;
        if (!ParseTag(f[k], &tag)) {
          return fail(line, "bad tag '" + std::string(f[k]) + "'");
        }
        // The comparison also refuses a tag equal to the last one, so each tag has a single index.
        if (!tagTable->empty() && tag <= tagTable->back()) {
          return fail(line, "the tag '" + std::string(f[k]) +
                                "' is not greater than the one before it; "
                                "the tags must be in ascending order of "
                                "their handles");
        }
        tagTable->push_back(tag);
      }
      n = tagTable->size();
    } else if (f[0] == "record") {
      // The count arrays are sized from n, which is known only after the table has been read.
      if (!haveTags) return fail(line, "'record' before the 'tags' line");
      ContextRecord record;
      if (f.size() != 3 || !ParseInt32(f[1], &record.key) ||
          !ParseInt32(f[2], &record.totalFrequency)) {
        return fail(line, "expected 'record KEY TOTAL' with 32-bit numbers");
      }
      record.tagFrequencies.assign(n, 0);
      record.transitions.assign(n * n, 0);
      records->push_back(std::move(record));
      // Cleared for each record, so a later record may give the same tags again.
      freqSeen.assign(n, 0);
      transSeen.assign(n * n, 0);
    } else if (f[0] == "freq" || f[0] == "trans") {
      bool freq = f[0] == "freq";
      if (records->empty()) {
        return fail(line, "'" + std::string(f[0]) + "' before any 'record'");
      }
      std::size_t expected = freq ? 3 : 4;
      int count;
      if (f.size() != expected || !ParseInt32(f.back(), &count)) {
        return fail(line, freq ? "expected 'freq TAG COUNT'"
                               : "expected 'trans PREVIOUS FOLLOWING COUNT'");
      }
      // A "freq" line has one tag and leaves c at 0; only "trans" looks up the second.
      std::size_t p, c = 0;
      if (!indexOf(f[1], line, &p)) return false;
      if (!freq && !indexOf(f[2], line, &c)) return false;
      std::vector<char>& seen = freq ? freqSeen : transSeen;
      std::size_t k = freq ? p : p * n + c;
      // A separate flag is needed because the count itself cannot tell: after "freq n 0" the
      // stored value is still 0, yet a second "freq n" line must be refused.
      if (seen[k]) return fail(line, "this count was already given");
      seen[k] = 1;
      (freq ? records->back().tagFrequencies : records->back().transitions)[k] =
          count;
    } else {
      return fail(line, "unknown line '" + std::string(f[0]) +
                            "'; expected tags, record, freq or trans");
    }
  }
  // There is no line to point at, so the message begins with "the text", which RunDictCommand
  // recognises in order to add the input's name. A table without any record is accepted.
  if (!haveTags) {
    if (error != nullptr) *error = "the text has no 'tags' line";
    return false;
  }
  return true;
}

bool DumpDataFile(const std::string& path, TextEncoding encoding,
                  std::string* text, std::string* error) {
  // The name alone decides how the file is read; its content is not examined to find the kind.
  switch (DataKindOfPath(path)) {
    case DataKind::kDictionary: {
      CDictionary dict;
      if (!dict.Load(path, error)) return false;
      // DictionaryToText names only the bucket and entry, so its message is collected separately
      // and the path put in front.
      std::string message;
      if (!DictionaryToText(dict, encoding, text, &message)) {
        if (error != nullptr) *error = path + ": " + message;
        return false;
      }
      return true;
    }
    case DataKind::kContext: {
      CContextStat stat;
      // `encoding` plays no part here, as context text consists of tag names, numbers and ASCII
      // keywords.
      if (!stat.LoadFile(path, error)) return false;
      *text = ContextToText(stat);
      return true;
    }
    case DataKind::kUnknown:
      break;
  }
  if (error != nullptr) *error = path + ": " + NoDumpReason(path);
  return false;
}

bool BuildDataFile(std::string_view text, const std::string& outPath,
                   TextEncoding encoding, std::string* error) {
  DataKind fromText = DataKindOfText(text);
  DataKind fromPath = DataKindOfPath(outPath);
  // Only two known kinds can clash. A dictionary header with output "x.ctx" is refused, while the
  // same header with "x.bin" builds a dictionary.
  if (fromText != DataKind::kUnknown && fromPath != DataKind::kUnknown &&
      fromText != fromPath) {
    if (error != nullptr) {
      *error = outPath + ": the text is a " +
               (fromText == DataKind::kDictionary ? "dictionary"
                                                  : "context statistics") +
               " dump, but the file name says otherwise";
    }
    return false;
  }
  // The header comes first; text without one falls back to the output name, so "x.CTX" builds
  // context statistics.
  DataKind kind = fromText != DataKind::kUnknown ? fromText : fromPath;
  if (kind == DataKind::kDictionary) {
    std::vector<WordRecord> words;
    std::vector<int> lines;
    // The whole text must parse before the writer is called, so a fault in it leaves any existing
    // file at outPath untouched.
    if (!ParseDictionaryText(text, encoding, &words, &lines, error)) {
      return false;
    }
    // `lines` runs parallel to `words` and gives the writer the text line of each word.
    return WriteDictionary(words, outPath, error, &lines);
  }
  if (kind == DataKind::kContext) {
    std::vector<int> tags;
    std::vector<ContextRecord> records;
    if (!ParseContextText(text, &tags, &records, error)) return false;
    CContextStat stat;
    // Both vectors are moved from here and must not be read afterwards.
    stat.Assign(std::move(tags), std::move(records));
    return stat.Save(outPath, error);
  }
  if (error != nullptr) {
    *error = std::string("cannot tell what to build: begin the text with '") +
             kDictionaryTextHeader + "' or '" + kContextTextHeader +
             "', or name the output .dct or .ctx";
  }
  return false;
}

}  // namespace veldra

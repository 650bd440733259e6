#include "engine/lexicon/user_dict.h"

#include <algorithm>
#include <cstdio>

namespace veldra {

namespace {

struct Fields {
  std::string_view word;
  std::string_view frequency;
  std::string_view tag;
  int count = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line at spaces and tabs up to a field that begins with '#'. Works
// on UTF-8 and GBK alike: neither uses these bytes inside a character.
Fields SplitFields(std::string_view line) {
  Fields fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') break;
    std::size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view field = line.substr(i, end - i);
    if (fields.count == 0) fields.word = field;
    if (fields.count == 1) fields.frequency = field;
    if (fields.count == 2) fields.tag = field;
    ++fields.count;
    i = end;
  }
  return fields;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// The word as UTF-8 for a message, from its GBK bytes.
std::string Shown(std::string_view gbk) {
  std::string utf8;
  if (!GbkToUtf8(gbk, &utf8)) utf8 += "...";
  return utf8;
}

// The first character of UTF-8 text starting at `offset`, as U+XXXX.
std::string CodePointAt(std::string_view utf8, std::size_t offset) {
  const auto b = [&](std::size_t i) {
    return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) & 0x3Fu : 0u;
  };
  const unsigned lead = static_cast<unsigned char>(utf8[offset]);
  unsigned cp = lead;
  if (lead >= 0xF0) {
    cp = ((lead & 0x07u) << 18) | (b(offset + 1) << 12) |
         (b(offset + 2) << 6) | b(offset + 3);
  } else if (lead >= 0xE0) {
    cp = ((lead & 0x0Fu) << 12) | (b(offset + 1) << 6) | b(offset + 2);
  } else if (lead >= 0xC0) {
    cp = ((lead & 0x1Fu) << 6) | b(offset + 1);
  }
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "U+%04X", cp);
  return buffer;
}

// Checks one line's fields and appends its entry; the problem otherwise.
// `gbkWord` is the word field in GBK; the other fields are GBK when
// `fieldsAreGbk`, else UTF-8.
bool ParseEntry(const Fields& fields, const std::string& gbkWord,
                bool fieldsAreGbk, const std::vector<int>& knownTags,
                DictWord* entry, std::string* problem) {
  // The word as UTF-8 is only needed for a message.
  const auto shown = [&] { return Shown(gbkWord); };
  const auto shownField = [&](std::string_view field) {
    return fieldsAreGbk ? Shown(field) : std::string(field);
  };
  if (gbkWord.size() >= static_cast<std::size_t>(kMaxWordBytes)) {
    *problem = "word '" + shown() + "' takes " + std::to_string(gbkWord.size()) +
               " bytes in GBK; a word may take at most " +
               std::to_string(kMaxWordBytes - 1);
    return false;
  }
  // Words are looked up as zero-terminated text: one holding a zero byte
  // could never be found.
  const std::size_t zero = gbkWord.find('\0');
  if (zero != std::string::npos) {
    *problem = "word '" + Shown(gbkWord.substr(0, zero)) +
               "...' holds a zero byte";
    return false;
  }
  const int bucket = CDictionary::BucketOf(gbkWord.c_str());
  if (bucket < 0 || bucket == kDelimiterBucket) {
    *problem = "word '" + shown() +
               "' does not begin with a Chinese character of GB2312, so the "
               "dictionary cannot hold it";
    return false;
  }
  if (gbkWord.find("##") != std::string::npos) {
    *problem = "word '" + shown() +
               "' holds '##', which marks the segmenter's own class words";
    return false;
  }
  entry->word = gbkWord;
  entry->frequency = kDefaultUserWordFrequency;
  entry->tag = kDefaultUserWordTag;
  if (fields.count >= 2) {
    const std::string_view f = fields.frequency;
    if (f.size() > 1 && f[0] == '-' && AllDigits(f.substr(1))) {
      *problem = "frequency " + shownField(f) + " is negative";
      return false;
    }
    // Seven digits hold every allowed value; longer runs are too large.
    if (!AllDigits(f) || f.size() > 7 ||
        std::stol(std::string(f)) > kMaxUserWordFrequency) {
      *problem = "frequency '" + shownField(f) +
                 "' is not a whole number from 0 to " +
                 std::to_string(kMaxUserWordFrequency);
      return false;
    }
    entry->frequency = static_cast<int>(std::stol(std::string(f)));
  }
  if (fields.count >= 3) {
    const std::string name(fields.tag);
    int tag = 0;
    const bool letters = !name.empty() &&
                         ((name[0] >= 'a' && name[0] <= 'z') ||
                          (name[0] >= 'A' && name[0] <= 'Z'));
    if (!letters || !ParseTagName(name, &tag) ||
        (!knownTags.empty() &&
         std::find(knownTags.begin(), knownTags.end(), tag) ==
             knownTags.end())) {
      *problem = "unknown tag '" + shownField(name) +
                 "'; the tags are the part-of-speech names of the data "
                 "(n, v, a, ns, nz, ...)";
      return false;
    }
    entry->tag = tag;
  }
  return true;
}

}  // namespace

bool ParseUserDictionary(std::string_view bytes, TextEncoding encoding,
                         const std::vector<int>& knownTags,
                         std::vector<DictWord>* words,
                         std::vector<UserDictProblem>* problems) {
  const std::size_t problemsBefore = problems->size();
  if (encoding == TextEncoding::Utf8) bytes.remove_prefix(Utf8BomLength(bytes));
  // The usual file converts in one go; only a file with a fault is checked
  // line by line, to name every bad line.
  std::string converted;
  bool wholeFileGood = false;
  if (encoding == TextEncoding::Utf8) {
    wholeFileGood = IsValidUtf8(bytes) && Utf8ToGbk(bytes, &converted);
  } else {
    std::string utf8;
    wholeFileGood = GbkToUtf8(bytes, &utf8);
  }
  const std::string_view text =
      encoding == TextEncoding::Utf8 && wholeFileGood
          ? std::string_view(converted)
          : bytes;

  std::string gbkWord;
  std::string problem;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++lineNumber;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const Fields fields = SplitFields(line);
    if (fields.count == 0) continue;
    auto report = [&](std::string message) {
      problems->push_back({lineNumber, std::move(message)});
    };
    if (fields.count > 3) {
      report("has " + std::to_string(fields.count) +
             " fields; an entry is: word [frequency [tag]]");
      continue;
    }
    std::size_t bad = 0;
    if (wholeFileGood) {
      gbkWord.assign(fields.word);
    } else if (encoding == TextEncoding::Utf8) {
      if (!IsValidUtf8(line, &bad)) {
        report("is not valid UTF-8 (byte " + std::to_string(bad + 1) +
               " of the line)");
        continue;
      }
      if (!Utf8ToGbk(fields.word, &gbkWord, &bad)) {
        report("word '" + std::string(fields.word) + "' holds " +
               CodePointAt(fields.word, bad) +
               ", a character GBK cannot hold");
        continue;
      }
    } else {
      std::string utf8;
      if (!GbkToUtf8(line, &utf8, &bad)) {
        report("is not valid GBK (byte " + std::to_string(bad + 1) +
               " of the line)");
        continue;
      }
      gbkWord.assign(fields.word);
    }
    DictWord entry;
    const bool fieldsAreGbk =
        wholeFileGood || encoding != TextEncoding::Utf8;
    if (!ParseEntry(fields, gbkWord, fieldsAreGbk, knownTags, &entry,
                    &problem)) {
      report(problem);
      continue;
    }
    words->push_back(std::move(entry));
  }
  return problems->size() == problemsBefore;
}

}  // namespace veldra

#include "engine/lexicon/user_dict.h"

#include <algorithm>
#include <cstdio>

#include "engine/text/gbk.h"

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

// Messages quote at most this many characters of a field.
constexpr std::size_t kShownChars = 60;

// UTF-8 text cut after kShownChars characters, "..." marking the cut.
std::string Abridged(std::string utf8) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0u) == 0x80u) continue;
    if (++chars > kShownChars) {
      utf8.resize(i);
      return utf8 + "...";
    }
  }
  return utf8;
}

// The word as UTF-8 for a message, from its GBK bytes.
std::string Shown(std::string_view gbk) {
  std::string utf8;
  if (!GbkToUtf8(gbk, &utf8)) utf8 += "...";
  return Abridged(std::move(utf8));
}

// The first character of a GBK word that a word may not hold (a
// punctuation mark, a space of either width, an ASCII character other than
// a letter or digit), or an empty view. Words are looked up atom by atom,
// and these characters are atoms of their own or separators.
std::string_view ForbiddenChar(std::string_view gbk) {
  for (std::size_t i = 0; i < gbk.size();) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    const std::size_t width = c < 0x80 || i + 1 == gbk.size() ? 1 : 2;
    const bool asciiWordChar = (c >= '0' && c <= '9') ||
                               (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if ((width == 1 && c < 0x80 && !asciiWordChar) ||
        (width == 2 && CharKind(gbk.data() + i) == Delimiter)) {
      return gbk.substr(i, width);
    }
    i += width;
  }
  return {};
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
    return fieldsAreGbk ? Shown(field) : Abridged(std::string(field));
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
  const std::string_view forbidden = ForbiddenChar(gbkWord);
  if (!forbidden.empty()) {
    const unsigned char c = static_cast<unsigned char>(forbidden[0]);
    *problem = "word '" + shown() + "' holds " +
               (c < 0x20 || c == 0x7F ? "a control character"
                                      : "'" + Shown(forbidden) + "'") +
               "; a word is Chinese characters, digits and letters, without "
               "punctuation or spaces";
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
  // Chinese in UTF-8 reads as GBK too, as other characters: every word
  // would be wrong without one bad line.
  if (encoding == TextEncoding::Gbk &&
      (Utf8BomLength(bytes) > 0 ||
       LineEncoding(bytes, TextEncoding::Gbk) == TextEncoding::Utf8)) {
    problems->push_back(
        {0, "is UTF-8 text, but is read as GBK (the encoding of the input); "
            "convert it to GBK (iconv -f UTF-8 -t GBK) or read the input as "
            "UTF-8"});
    return false;
  }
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
        report("word '" + Abridged(std::string(fields.word)) + "' holds " +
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

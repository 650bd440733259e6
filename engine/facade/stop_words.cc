#include "engine/facade/stop_words.h"

namespace veldra {

namespace {

// The white space of the C locale; bytes from 0x80 up never are, so GBK
// words are read whole.
bool IsSpaceByte(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

CStopWords::CStopWords() = default;
CStopWords::~CStopWords() = default;

bool CStopWords::ReadStopWords(std::FILE* stream) {
  std::string word;
  bool tooLong = false;
  auto finishWord = [&] {
    // A word longer than the reader's 259 bytes is skipped rather than cut:
    // its first 259 bytes are a different word and must not become a stop
    // word. Text after a zero byte could never be matched, so it is dropped.
    if (!word.empty() && !tooLong) {
      std::string_view text(word.c_str());
      if (!text.empty()) words_.emplace(text);
    }
    word.clear();
    tooLong = false;
  };
  int c;
  while ((c = std::getc(stream)) != EOF) {
    if (IsSpaceByte(c)) {
      finishWord();
    } else if (word.size() < kMaxStopWordBytes) {
      word.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  finishWord();
  const bool ok = !std::ferror(stream);
  for (const char* fixed : {"\r\n", " \r\n", "\n", " \n"}) {
    words_.emplace(fixed);
  }
  return ok;
}

bool CStopWords::Contains(std::string_view word) const {
  return words_.find(word) != words_.end();
}

void CStopWords::Clear() { words_.clear(); }

}  // namespace veldra

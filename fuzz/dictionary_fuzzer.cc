// Fuzz target: a .dct file read from arbitrary bytes, then looked up.
//
// A whole file holds 6768 bucket counts, more than a mutated input usually
// keeps, so when the first byte is odd the rest of the input is taken as the
// start of a file whose missing buckets are empty (zero counts appended);
// when it is even the rest is the file as it stands.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/lexicon/dictionary.h"
#include "fuzz/fuzz_check.h"
#include "tools/dict_text.h"

using veldra::fuzz::Check;

namespace {

// Every lookup, on a word that is in the dictionary and on its first
// character alone.
void LookUp(const veldra::CDictionary& dict, const std::string& word,
            int tag) {
  char buffer[veldra::kMaxWordBytes];
  char found[veldra::kMaxWordBytes];
  auto fill = [&](std::size_t length) {
    std::memcpy(buffer, word.data(), length);
    buffer[length] = '\0';
  };
  fill(word.size());
  dict.ContainsWord(buffer, tag);
  fill(word.size());
  dict.WordFrequency(buffer, tag);
  fill(word.size());
  int tags[8];
  int frequencies[8];
  int count = -1;
  dict.ListTags(buffer, tags, frequencies, 8, &count);
  Check(count >= 0 && count <= 8, "ListTags stays within its capacity");
  fill(word.size() < 2 ? word.size() : 2);
  int prefixTag = 0;
  if (dict.FirstWordWithPrefix(buffer, found, &prefixTag)) {
    Check(std::strlen(found) < veldra::kMaxWordBytes,
          "FirstWordWithPrefix gives a word that fits its buffer");
  }
  // The same buffer as text and word, as the segmenter calls it.
  fill(word.size());
  dict.FirstWordWithPrefix(buffer, buffer, &prefixTag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    // Pad with empty buckets; the bytes already there count as whole buckets
    // at best, so this may be more than needed.
    bytes.append(4 * veldra::kBucketCount, '\0');
  }
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  if (stream == nullptr) return 0;  // fmemopen refuses an empty buffer
  veldra::CDictionary dict;
  std::string error;
  const bool loaded = dict.ReadFrom(stream, &error);  // closes the stream
  Check(loaded == dict.loaded(), "ReadFrom's result matches loaded()");
  Check(loaded || !error.empty(), "a refused file comes with a reason");
  if (!loaded) return 0;

  int looked = 0;
  for (int b = 0; b < veldra::kBucketCount && looked < 64; ++b) {
    const std::string prefix = veldra::CDictionary::BucketPrefix(b);
    for (const veldra::DictEntry& entry : dict.Bucket(b)) {
      Check(prefix.size() + entry.text.size() < veldra::kMaxWordBytes,
            "a loaded word fits the lookup buffers");
      LookUp(dict, prefix + std::string(entry.text), entry.tag);
      if (++looked == 64) break;
    }
  }
  std::string text;
  for (veldra::TextEncoding encoding :
       {veldra::TextEncoding::Gbk, veldra::TextEncoding::Utf8}) {
    if (!veldra::DictionaryToText(dict, encoding, &text, &error)) {
      Check(!error.empty(), "a dump that fails says why");
    }
  }
  return 0;
}

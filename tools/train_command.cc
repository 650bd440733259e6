// `veldra train`: builds the data files from an annotated corpus, and
// measures segmentation accuracy on a held-out part. The messages are
// ASCII: this file is compiled with GBK literals.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/facade/word_segment.h"
#include "engine/lexicon/dictionary.h"
#include "tools/commands.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/evaluation.h"
#include "tools/trainer/stopwatch.h"
#include "tools/trainer/trainer.h"

namespace veldra {

namespace {

const char kUsage[] =
    "Usage:\n"
    "  veldra train --corpus FILE --out DIR [options]\n"
    "      Builds coreDict.dct, BigramDict.dct, lexical.ctx, nr/ns/tr .dct and\n"
    "      .ctx and stopwords.txt in DIR from a People's Daily style corpus.\n"
    "  veldra train --score --gold FILE --segmented FILE [--data DIR]\n"
    "      Scores a segmented file (one line per gold line, words separated\n"
    "      by spaces) against heldout.gold.txt; DIR's coreDict.dct decides\n"
    "      which words are out of vocabulary.\n"
    "  veldra train --eval --gold FILE --data DIR [--mask 0,7,15]\n"
    "      Segments the gold text with the data in DIR, once per stage mask,\n"
    "      and scores it; --dump PREFIX writes PREFIX.<mask>.txt. Each line is\n"
    "      one sentence (as veldra segment does it) unless --split says.\n"
    "\n"
    "Training options:\n"
    "  --holdout SPEC        none (default), every:N (every N-th article) or\n"
    "                        days:A-B; the held-out part is written to\n"
    "                        heldout.raw.txt and heldout.gold.txt\n"
    "  --heldout-dir DIR     where those go (default: the output folder)\n"
    "  --split MODE          sentence ends: line, stops, punctuation (default)\n"
    "  --person-bigrams M    names in bigrams: class, tokens, both (default)\n"
    "  --place-bigrams M     the same for place names (default both)\n"
    "  --number-bigrams M    numbers and times in bigrams: class, or both\n"
    "                        (also as the rough pass's cells; default)\n"
    "  --no-markers          leave the sentence markers out of coreDict.dct\n"
    "  --min-bigram-count N  least count of a stored bigram (default 3)\n"
    "  --unknown-as-places N experiment: teach the place model plain words\n"
    "                        seen at most N times as unknown words\n"
    "  --unknown-folds N     folds over which words missing from the other\n"
    "                        folds count as the unknown-word class and\n"
    "                        train the model's dictionary features (2-32,\n"
    "                        default 5)\n"
    "  --formation-epochs N  training passes of wordform.mdl (default 6)\n"
    "  --formation-min-count N  learn features seen at least N times\n"
    "                        (default 3)\n"
    "  --formation-min-weight N  drop features of wordform.mdl whose\n"
    "                        quantized weights are all below N (default 2)\n"
    "  --no-punctuation-words  leave punctuation out of coreDict.dct\n"
    "  --no-person-words     leave person-name words out of coreDict.dct\n"
    "  --no-given-name-readings  store a word that is also a given name\n"
    "                        without its nr reading\n"
    "  --roles-with-name-words  align role training with the full core\n"
    "                        dictionary (default: without nr and ns words)\n"
    "  --role-view V         role transitions: sequence (default) or tagger\n"
    "  --scale X             multiply every count by X (default 1)\n"
    "  --bigram-scale X      multiply the bigram counts by X as well\n"
    "  --role-dict-scale X   multiply the role dictionaries' counts by X as well\n"
    "  --quiet               print nothing but errors\n";

struct Args {
  std::vector<std::string> values;
  size_t next = 0;
};

// A whole decimal number within [low, high], and nothing else: "5x", "" and
// " 5" are refused.
bool ParseWholeNumber(const std::string& text, long low, long high,
                      long* value) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseCount(const std::string& text, int low, int* value) {
  long v = 0;
  if (!ParseWholeNumber(text, low, 1000000000L, &v)) return false;
  *value = static_cast<int>(v);
  return true;
}

// A decimal number within [low, high], and nothing else.
bool ParseReal(const std::string& text, double low, double high,
               double* value) {
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !(v >= low && v <= high)) return false;
  *value = v;
  return true;
}

bool ParseMasks(const std::string& text, std::vector<int>* masks) {
  masks->clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    long m = 0;
    if (!ParseWholeNumber(text.substr(pos, comma - pos), 0, 15, &m)) {
      return false;
    }
    masks->push_back(static_cast<int>(m));
    pos = comma + 1;
  }
  return !masks->empty();
}

// A failure of the run: exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "veldra train: %s\n", message.c_str());
  return 1;
}

// A command line that cannot be run: exit status 2.
int Usage(const std::string& message) {
  std::fprintf(stderr, "veldra train: %s (see veldra train --help)\n",
               message.c_str());
  return 2;
}

}  // namespace

int RunTrainCommand(int argc, char** argv) {
  std::string corpus, out, gold, segmented, data, dumpPrefix,
      masksText = "0,7,15";
  bool score = false, eval = false, quiet = false, splitGiven = false;
  TrainOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v, error;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--corpus") {
      if (!value(&corpus)) return Usage("--corpus needs a file");
    } else if (a == "--out") {
      if (!value(&out)) return Usage("--out needs a folder");
    } else if (a == "--gold") {
      if (!value(&gold)) return Usage("--gold needs a file");
    } else if (a == "--segmented") {
      if (!value(&segmented)) return Usage("--segmented needs a file");
    } else if (a == "--data") {
      if (!value(&data)) return Usage("--data needs a folder");
    } else if (a == "--mask") {
      if (!value(&masksText)) return Usage("--mask needs a list");
    } else if (a == "--dump") {
      if (!value(&dumpPrefix)) return Usage("--dump needs a path prefix");
    } else if (a == "--score") {
      score = true;
    } else if (a == "--eval") {
      eval = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--holdout") {
      if (!value(&v) || !ParseHoldout(v, &options.holdout, &error)) {
        return Usage(error.empty() ? "--holdout needs a value" : error);
      }
    } else if (a == "--heldout-dir") {
      if (!value(&options.heldOutDir)) return Usage("--heldout-dir needs a folder");
    } else if (a == "--split") {
      if (!value(&v) || !ParseSentenceSplit(v, &options.split)) {
        return Usage("--split takes line, stops or punctuation");
      }
      splitGiven = true;
    } else if (a == "--person-bigrams") {
      if (!value(&v) || !ParseNameBigrams(v, &options.lexicon.personBigrams)) {
        return Usage("--person-bigrams takes class, tokens or both");
      }
    } else if (a == "--place-bigrams") {
      if (!value(&v) || !ParseNameBigrams(v, &options.lexicon.placeBigrams)) {
        return Usage("--place-bigrams takes class, tokens or both");
      }
    } else if (a == "--number-bigrams") {
      if (!value(&v) || !ParseNameBigrams(v, &options.lexicon.numberBigrams) ||
          options.lexicon.numberBigrams == NameBigrams::kTokens) {
        return Usage("--number-bigrams takes class or both");
      }
    } else if (a == "--min-surname-count") {
      if (!value(&v) || !ParseCount(v, 1, &options.roles.minSurnameCount)) {
        return Usage("--min-surname-count takes a count of at least 1");
      }
    } else if (a == "--no-markers") {
      options.lexicon.markersInCore = false;
    } else if (a == "--roles-with-name-words") {
      options.rolesWithoutNameWords = false;
    } else if (a == "--scale" || a == "--bigram-scale") {
      double s = 0;
      if (!value(&v) || !ParseReal(v, 0.01, 100, &s)) {
        return Usage(a + " takes a number from 0.01 to 100");
      }
      (a == "--scale" ? options.frequencyScale : options.bigramScale) = s;
    } else if (a == "--unknown-as-places") {
      if (!value(&v) || !ParseCount(v, 0, &options.unknownAsPlaces)) {
        return Usage("--unknown-as-places takes a count");
      }
    } else if (a == "--unknown-folds") {
      if (!value(&v) || !ParseCount(v, 2, &options.formation.folds) ||
          options.formation.folds > 32) {
        return Usage("--unknown-folds takes a count from 2 to 32");
      }
    } else if (a == "--formation-epochs") {
      if (!value(&v) || !ParseCount(v, 1, &options.formation.epochs)) {
        return Usage("--formation-epochs takes a count of at least 1");
      }
    } else if (a == "--formation-min-count") {
      if (!value(&v) || !ParseCount(v, 1, &options.formation.minFeatureCount)) {
        return Usage("--formation-min-count takes a count of at least 1");
      }
    } else if (a == "--formation-min-weight") {
      if (!value(&v) || !ParseCount(v, 0, &options.formation.minWeight)) {
        return Usage("--formation-min-weight takes a count");
      }
    } else if (a == "--no-given-name-readings") {
      options.lexicon.givenNameReadings = false;
    } else if (a == "--no-punctuation-words") {
      options.lexicon.punctuationInCore = false;
    } else if (a == "--min-bigram-count") {
      if (!value(&v) || !ParseCount(v, 1, &options.lexicon.minBigramCount)) {
        return Usage("--min-bigram-count takes a count of at least 1");
      }
    } else if (a == "--role-dict-scale") {
      if (!value(&v) || !ParseReal(v, 0.01, 100, &options.roles.dictionaryScale)) {
        return Usage(a + " takes a number from 0.01 to 100");
      }
    } else if (a == "--no-person-words") {
      options.lexicon.personWordsInCore = false;
    } else if (a == "--role-view") {
      if (!value(&v) || (v != "tagger" && v != "sequence")) {
        return Usage("--role-view takes tagger or sequence");
      }
      options.roles.taggerView = v == "tagger";
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }

  std::string error;
  if (score || eval) {
    if (gold.empty()) return Usage("--gold is required");
    CDictionary vocabulary;
    bool haveVocabulary = false;
    if (!data.empty()) {
      if (!vocabulary.Load(data + "/coreDict.dct", &error)) return Fail(error);
      haveVocabulary = true;
    }
    if (score) {
      if (segmented.empty()) return Usage("--segmented is required with --score");
      Scores s;
      if (!ScoreFiles(gold, segmented, haveVocabulary ? &vocabulary : nullptr, &s,
                      &error)) {
        return Fail(error);
      }
      PrintScores(stdout, "score", s);
      return 0;
    }
    if (data.empty()) return Usage("--data is required with --eval");
    // Whole lines, as `veldra segment` hands them over, unless --split says.
    const SentenceSplit evalSplit = splitGiven ? options.split : SentenceSplit::kLine;
    std::vector<int> masks;
    if (!ParseMasks(masksText, &masks)) {
      return Usage("--mask takes a comma-separated list of numbers 0 to 15");
    }
    std::vector<CorpusParagraph> paragraphs;
    if (!ReadCorpus(gold, &paragraphs, &error)) return Fail(error);
    auto segmenter = std::make_unique<CWordSegment>();
    Stopwatch started;
    if (!segmenter->LoadResourcesFromDir(data, &error)) return Fail(error);
    if (!quiet) {
      std::fprintf(stderr, "loaded %s in %.2f s\n", data.c_str(),
                   started.Seconds());
    }
    for (int m : masks) {
      segmenter->stageMask = static_cast<uint16_t>(m);
      Scores s;
      Stopwatch t0;
      std::FILE* dump = nullptr;
      const std::string dumpPath =
          dumpPrefix + "." + std::to_string(m) + ".txt";
      if (!dumpPrefix.empty()) {
        dump = std::fopen(dumpPath.c_str(), "wb");
        if (!dump) {
          return Fail(dumpPath + ": cannot create the file: " +
                      std::strerror(errno));
        }
      }
      EvaluateSegmenter(paragraphs, evalSplit, segmenter.get(),
                        haveVocabulary ? &vocabulary : nullptr, &s, dump);
      if (dump) {
        const bool written = std::ferror(dump) == 0;
        const int writeErrno = errno;
        if (std::fclose(dump) != 0 || !written) {
          return Fail(dumpPath + ": cannot write the file: " +
                      std::strerror(written ? errno : writeErrno));
        }
      }
      double secs = t0.Seconds();
      PrintScores(stdout, "mask " + std::to_string(m), s);
      if (!quiet) std::fprintf(stderr, "  (%.1f s)\n", secs);
    }
    return 0;
  }

  if (corpus.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  options.outDir = out;
  std::vector<CorpusParagraph> paragraphs;
  Stopwatch t0;
  if (!ReadCorpus(corpus, &paragraphs, &error)) return Fail(error);
  if (!quiet) {
    std::fprintf(stderr, "read %s: %zu paragraphs (%.1f s)\n", corpus.c_str(),
                 paragraphs.size(),
                 t0.Seconds());
  }
  if (!Train(paragraphs, options, quiet ? nullptr : stderr, &error)) return Fail(error);
  return 0;
}

}  // namespace veldra

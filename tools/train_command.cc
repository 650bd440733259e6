// `veldra train`: builds the data files from an annotated corpus, and
// measures segmentation accuracy on a held-out part. The messages are
// ASCII: this file is compiled with GBK literals.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/facade/segmenter.h"
#include "engine/lexicon/dictionary.h"
#include "tools/commands.h"
#include "tools/option_parser.h"
#include "tools/trainer/corpus_reader.h"
#include "tools/trainer/evaluation.h"
#include "tools/trainer/stopwatch.h"
#include "tools/trainer/trainer.h"

namespace veldra {

namespace {

// Printed on standard output for --help and on standard error for a bare run. The defaults quoted
// in it are plain text, not taken from the option fields, so a changed default must be edited here
// as well.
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
    "      The joint decision (stage 64) takes --joint-weight X (weight of\n"
    "      the word-formation model, default 0.25), --joint-split-cost X\n"
    "      (cost of a word the corpus writes split, default 3; 0: off) and\n"
    "      --joint-number-ratio X (number words kept whole, default 4; 0: off).\n"
    "\n"
    "Training options:\n"
    "  --holdout SPEC        none (default), every:N (every N-th article),\n"
    "                        days:A-B or pages:P,Q (every article of those\n"
    "                        pages); the held-out part is written to\n"
    "                        heldout.raw.txt and heldout.gold.txt\n"
    "  --heldout-dir DIR     where those go (default: the output folder)\n"
    "  --split MODE          sentence ends: line, stops, punctuation (default)\n"
    "  --person-bigrams M    names in bigrams: class, tokens, both (default)\n"
    "  --place-bigrams M     the same for place names (default both)\n"
    "  --number-bigrams M    numbers and times in bigrams: class, or both\n"
    "                        (also as the rough pass's cells; default)\n"
    "  --no-markers          leave the sentence markers out of coreDict.dct\n"
    "  --min-bigram-count N  least count of a stored bigram (default 3)\n"
    "  --min-surname-count N least count of a word kept as a surname in\n"
    "                        the person role dictionary (default 2)\n"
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
    "  --scorer-folds N      folds segmented with data trained without them\n"
    "                        to train scorer.mdl, the path scorer (0: no\n"
    "                        scorer.mdl; default 5)\n"
    "  --scorer-epochs N     training passes of scorer.mdl (default 10)\n"
    "  --scorer-rate X       step of its updates (default 0.003)\n"
    "  --scorer-lexical-rate X  step of its lexical features' updates\n"
    "                        (default 0.1; 0: no lexical features)\n"
    "  --scorer-min-key-cells N  cells of the training nets a lexical\n"
    "                        feature needs to be learned (default 2)\n"
    "  --scorer-wrong-cost X  margin of its training: a cell that is no\n"
    "                        annotated word is that much cheaper in the\n"
    "                        decoding of a pass (default 0.5)\n"
    "  --scorer-oov-cost X   and cheaper again by X where it overlaps an\n"
    "                        out-of-vocabulary word (default 3)\n"
    "  --scorer-tries LIST   experiment: also write\n"
    "                        scorer-RATE-EPOCHS-WRONG-OOV.mdl for each\n"
    "                        RATE:EPOCHS[:WRONG:OOV] of the comma-separated\n"
    "                        list\n"
    "  --tagger-epochs N     training passes of postag.mdl (default 6)\n"
    "  --tagger-min-weight N  drop weights of postag.mdl whose quantized\n"
    "                        value is below N (default 800 of 32000)\n"
    "  --tagger-unknown-text  keep the text of the words no other fold\n"
    "                        holds in the features of postag.mdl\n"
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

// A comma-separated list of stage masks from 0 to kAllStages: "0,7,127".
bool ParseMasks(const std::string& text, std::vector<int>* masks) {
  // Emptied first, so a --mask list replaces the caller's default masks, and a second --mask
  // replaces the first instead of adding to it.
  masks->clear();
  size_t pos = 0;
  // The test is <= so that the place after a last comma still counts as an item: for "0,7," pos
  // reaches 4, the size of the text, and ParseInt refuses the empty item there. For "0,7" the last
  // step sets pos to 4, past the size of 3, and the loop ends.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    int m = 0;
    if (!ParseInt(std::string_view(text).substr(pos, comma - pos), 0, kAllStages,
                  &m)) {
      return false;
    }
    masks->push_back(m);
    pos = comma + 1;
  }
  return !masks->empty();
}

// "0.05:5,0.2:3:1:2": learning rates and passes of the path scorer, each
// with the two margins of its decoding if given (else those of the run).
bool ParseScorerTries(const std::string& text, std::vector<ScorerTry>* tries) {
  tries->clear();
  std::size_t pos = 0;
  // Unlike in the mask list, the test is <, so one comma at the end is accepted: after "0.05:5,"
  // pos is 7, the size of the text, and the loop ends with one entry. An empty item before a comma
  // gives a single empty field and is refused.
  while (pos < text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string_view item =
        std::string_view(text).substr(pos, comma - pos);
    std::vector<std::string_view> fields;
    // Cuts the item at its colons. For the last field colon is npos, and substr stops at the end
    // of the item however large the count is, so that field is added before the loop breaks.
    for (std::size_t at = 0;;) {
      const std::size_t colon = item.find(':', at);
      fields.push_back(item.substr(at, colon - at));
      if (colon == std::string_view::npos) break;
      at = colon + 1;
    }
    // Declared anew for each item, so margins left out keep the initial values of ScorerTry and do
    // not carry over from the item before.
    ScorerTry t;
    // Either rate and passes, or these with both margins; one margin without the other is refused.
    // "0.2:3:1:2" gives rate 0.2, epochs 3, wrongCost 1 and oovCost 2.
    if (fields.size() != 2 && fields.size() != 4) return false;
    if (!ParseReal(fields[0], 0.0001, 100, &t.rate) ||
        !ParseInt(fields[1], 1, 1000, &t.epochs) ||
        (fields.size() == 4 &&
         (!ParseReal(fields[2], 0, 100, &t.wrongCost) ||
          !ParseReal(fields[3], 0, 100, &t.oovCost)))) {
      return false;
    }
    tries->push_back(t);
    pos = comma + 1;
  }
  return !tries->empty();
}

// A failure of the run: exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "veldra train: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Parses the options into locals, then runs one of three modes: --score compares two files, --eval
// segments the gold text itself, and without either the data files are trained. Returns 0 on
// success, 1 when the run fails and 2 after a usage error. Options that belong to another mode are
// still parsed and checked, so --gold in a training run is no error and has no effect.
int RunTrainCommand(int argc, char** argv) {
  std::string corpus, out, gold, segmented, data, dumpPrefix;
  std::vector<int> masks = {0, 7, 15};
  bool score = false, eval = false, quiet = false, splitGiven = false;
  // Its own initial values are the training defaults; parsing overwrites the fields whose options
  // are given. The declarations below keep pointers and references to it and to the other locals,
  // so these must stay in scope until Parse returns.
  TrainOptions options;
  bool noMarkers = false, rolesWithNameWords = false,
       noGivenNameReadings = false, noPunctuationWords = false,
       noPersonWords = false;
  // Upper limit for counts that have no narrower one; it fits a 32-bit int, whose largest value is
  // 2147483647.
  constexpr int kMaxCount = 1000000000;
  COptionParser parser("train", kUsage);
  parser.Text("--corpus", "a file", &corpus);
  parser.Text("--out", "a folder", &out);
  parser.Text("--gold", "a file", &gold);
  parser.Text("--segmented", "a file", &segmented);
  parser.Text("--data", "a folder", &data);
  // Handed to the segmenter in --eval; the training path does not pass it on.
  JointSettings joint;
  parser.Real("--joint-weight", 0, 100, &joint.formationWeight);
  parser.Real("--joint-split-cost", 0, 100, &joint.splitCost);
  parser.Real("--joint-number-ratio", 0, 1000, &joint.wholeNumberRatio);
  parser.Real("--joint-split-ratio", 0, 1000, &joint.splitRatio);
  parser.Int("--joint-min-split", 1, kMaxCount, &joint.minSplit);
  // The range in this text is written by hand, while ParseMasks checks against kAllStages, so a
  // change there needs this text changed as well.
  parser.Option("--mask", "a comma-separated list of masks from 0 to 255",
                [&](const std::string& v) { return ParseMasks(v, &masks); });
  parser.Text("--dump", "a path prefix", &dumpPrefix);
  parser.Flag("--score", &score);
  parser.Flag("--eval", &eval);
  parser.Flag("--quiet", &quiet);
  parser.Option("--holdout",
                "none, every:N (N >= 2), days:A-B or pages:P,Q",
                [&](const std::string& v) {
                  return ParseHoldout(v, &options.holdout, nullptr);
                });
  parser.Text("--heldout-dir", "a folder", &options.heldOutDir);
  parser.Option("--split", "line, stops or punctuation",
                [&](const std::string& v) {
                  // Remembers that --split was on the command line: options.split alone cannot
                  // tell an explicit choice from its initial value, and --eval falls back to whole
                  // lines when nothing was said.
                  splitGiven = true;
                  return ParseSentenceSplit(v, &options.split);
                });
  parser.Option("--person-bigrams", "class, tokens or both",
                [&](const std::string& v) {
                  return ParseNameBigrams(v, &options.lexicon.personBigrams);
                });
  parser.Option("--place-bigrams", "class, tokens or both",
                [&](const std::string& v) {
                  return ParseNameBigrams(v, &options.lexicon.placeBigrams);
                });
  parser.Option("--number-bigrams", "class or both",
                [&](const std::string& v) {
                  // Numbers share the parser of the name options but have no tokens-only form, so
                  // the value just stored is tested as well. After a refusal the field no longer
                  // matters, since Parse fails and the command returns.
                  return ParseNameBigrams(v, &options.lexicon.numberBigrams) &&
                         options.lexicon.numberBigrams != NameBigrams::kTokens;
                });
  parser.Int("--min-surname-count", 1, kMaxCount,
             &options.roles.minSurnameCount);
  parser.Flag("--no-markers", &noMarkers);
  parser.Flag("--roles-with-name-words", &rolesWithNameWords);
  parser.Real("--scale", 0.01, 100, &options.frequencyScale);
  parser.Real("--bigram-scale", 0.01, 100, &options.bigramScale);
  parser.Int("--unknown-as-places", 0, kMaxCount, &options.unknownAsPlaces);
  // Two folds at least, since a word is judged by whether the other folds hold it. The scorer's
  // folds below may be 0, which by the usage text means that no scorer.mdl is made.
  parser.Int("--unknown-folds", 2, 32, &options.formation.folds);
  parser.Int("--formation-epochs", 1, kMaxCount, &options.formation.epochs);
  parser.Int("--formation-min-count", 1, kMaxCount,
             &options.formation.minFeatureCount);
  parser.Int("--formation-min-weight", 0, kMaxCount,
             &options.formation.minWeight);
  parser.Int("--scorer-folds", 0, 32, &options.scorer.folds);
  parser.Int("--scorer-epochs", 1, kMaxCount, &options.scorer.epochs);
  parser.Real("--scorer-rate", 0.0001, 100, &options.scorer.rate);
  parser.Real("--scorer-lexical-rate", 0, 100, &options.scorer.lexicalRate);
  parser.Int("--scorer-min-key-cells", 1, kMaxCount,
             &options.scorer.minKeyCells);
  parser.Real("--scorer-wrong-cost", 0, 100, &options.scorer.wrongCost);
  parser.Real("--scorer-oov-cost", 0, 100, &options.scorer.oovCost);
  parser.Option("--scorer-tries",
                "a comma-separated list of RATE:EPOCHS[:WRONG:OOV]",
                [&](const std::string& v) {
                  return ParseScorerTries(v, &options.scorer.tries);
                });
  parser.Int("--tagger-epochs", 1, kMaxCount, &options.tagger.epochs);
  parser.Int("--tagger-min-weight", 0, kMaxCount, &options.tagger.minWeight);
  bool taggerUnknownText = false;
  parser.Flag("--tagger-unknown-text", &taggerUnknownText);
  parser.Flag("--no-given-name-readings", &noGivenNameReadings);
  parser.Flag("--no-punctuation-words", &noPunctuationWords);
  parser.Int("--min-bigram-count", 1, kMaxCount,
             &options.lexicon.minBigramCount);
  parser.Real("--role-dict-scale", 0.01, 100, &options.roles.dictionaryScale);
  parser.Flag("--no-person-words", &noPersonWords);
  parser.Option("--role-view", "tagger or sequence", [&](const std::string& v) {
    if (v != "tagger" && v != "sequence") return false;
    options.roles.taggerView = v == "tagger";
    return true;
  });
  int status = 0;
  // False stands for both the printed help (status 0) and a usage error (status 2), so the status
  // is returned as Parse set it.
  if (!parser.Parse(argc, argv, &status)) return status;
  // A flag can set its bool to true and nothing else, while these fields have to become false.
  // Such flags therefore go to locals first and are turned round here, after parsing and before
  // options is used.
  if (noMarkers) options.lexicon.markersInCore = false;
  if (rolesWithNameWords) options.rolesWithoutNameWords = false;
  if (noGivenNameReadings) options.lexicon.givenNameReadings = false;
  if (noPunctuationWords) options.lexicon.punctuationInCore = false;
  if (noPersonWords) options.lexicon.personWordsInCore = false;
  if (taggerUnknownText) options.tagger.hideFoldUnknownText = false;

  std::string error;
  if (score || eval) {
    // Parse refuses empty values, so an empty string here means that the option was not given.
    if (gold.empty()) return parser.UsageError("--gold is required");
    // --score can do without --data, and scoring then gets a null pointer. haveVocabulary keeps an
    // unloaded dictionary from being passed as if it were a real one without words.
    CDictionary vocabulary;
    bool haveVocabulary = false;
    if (!data.empty()) {
      if (!vocabulary.Load(data + "/coreDict.dct", &error)) return Fail(error);
      haveVocabulary = true;
    }
    // Tested ahead of the --eval steps, so --score wins when both are given: this branch returns
    // on each of its paths.
    if (score) {
      if (segmented.empty()) {
        return parser.UsageError("--segmented is required with --score");
      }
      Scores s;
      if (!ScoreFiles(gold, segmented, haveVocabulary ? &vocabulary : nullptr, &s,
                      &error)) {
        return Fail(error);
      }
      // Scores go to standard output and timings to standard error, so the results can be
      // redirected on their own.
      PrintScores(stdout, "score", s);
      return 0;
    }
    // Past this check --data is known to be present, so the dictionary loaded above takes part in
    // each evaluation below.
    if (data.empty()) {
      return parser.UsageError("--data is required with --eval");
    }
    // Whole lines, as `veldra segment` hands them over, unless --split says.
    const SentenceSplit evalSplit = splitGiven ? options.split : SentenceSplit::kLine;
    std::vector<CorpusParagraph> paragraphs;
    if (!ReadCorpus(gold, &paragraphs, &error)) return Fail(error);
    // Started after the gold text is read, so the time shown covers loading the model and setting
    // up the segmenter, not reading the corpus.
    Stopwatch started;
    ModelOrError loaded = CModel::Load(data);
    if (!loaded) return Fail(loaded.error);
    // One segmenter serves all masks: the model is loaded once, and just the stage mask is changed
    // from round to round.
    auto segmenter = std::make_unique<CSegmenter>(loaded.model, 0);
    segmenter->set_jointSettings(joint);
    if (!quiet) {
      std::fprintf(stderr, "loaded %s in %.2f s\n", data.c_str(),
                   started.Seconds());
    }
    for (int m : masks) {
      segmenter->set_stageMask(static_cast<uint16_t>(m));
      Scores s;
      Stopwatch t0;
      std::FILE* dump = nullptr;
      // The mask is part of the name: prefix "run" with masks 0 and 7 gives run.0.txt and
      // run.7.txt. A mask listed twice opens the same file again and overwrites it.
      const std::string dumpPath =
          dumpPrefix + "." + std::to_string(m) + ".txt";
      if (!dumpPrefix.empty()) {
        // Binary mode keeps the bytes as written, with no translation of line ends on Windows. If
        // the file cannot be created the run ends with status 1, after the scores of earlier masks
        // are already printed.
        dump = std::fopen(dumpPath.c_str(), "wb");
        if (!dump) {
          return Fail(dumpPath + ": cannot create the file: " +
                      std::strerror(errno));
        }
      }
      EvaluateSegmenter(paragraphs, evalSplit, segmenter.get(),
                        haveVocabulary ? &vocabulary : nullptr, &s, dump);
      if (dump) {
        // The error state has to be read while the stream is still open, and errno is saved
        // because fclose may change it.
        const bool written = std::ferror(dump) == 0;
        const int writeErrno = errno;
        // fclose stands first in the test so that the file is closed even after a failed write. It
        // also flushes the last buffered bytes, so its own failure means an incomplete file. The
        // message uses the fresh errno if just the closing failed, and the saved one if a write
        // did.
        if (std::fclose(dump) != 0 || !written) {
          return Fail(dumpPath + ": cannot write the file: " +
                      std::strerror(written ? errno : writeErrno));
        }
      }
      // Taken before the scores are printed; it covers the evaluation and, with --dump, opening
      // and closing the file.
      double secs = t0.Seconds();
      PrintScores(stdout, "mask " + std::to_string(m), s);
      if (!quiet) std::fprintf(stderr, "  (%.1f s)\n", secs);
    }
    return 0;
  }

  // Parse accepts an empty command line, so a bare run arrives here; without this test the user
  // would learn only that --corpus is required. The status is 2, whereas --help prints the same
  // text and returns 0.
  if (argc <= 1) {
    // Run bare: what it can do.
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Tested here and not while parsing, because these two are required for training alone; --score
  // and --eval have returned by now.
  if (corpus.empty()) return parser.UsageError("--corpus is required");
  if (out.empty()) return parser.UsageError("--out is required");
  options.outDir = out;
  std::vector<CorpusParagraph> paragraphs;
  Stopwatch t0;
  if (!ReadCorpus(corpus, &paragraphs, &error)) return Fail(error);
  if (!quiet) {
    std::fprintf(stderr, "read %s: %zu paragraphs (%.1f s)\n", corpus.c_str(),
                 paragraphs.size(),
                 t0.Seconds());
  }
  // With --quiet, Train gets a null stream in place of stderr. Its failure text comes back through
  // error and leads to status 1.
  if (!Train(paragraphs, options, quiet ? nullptr : stderr, &error)) return Fail(error);
  return 0;
}

}  // namespace veldra

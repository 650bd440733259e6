/*
 * Turns an annotated corpus into the segmenter's data files. Train checks the corpus, has
 * TrainInto build everything in a temporary folder and then renames the results into the output
 * folder. TrainInto parts off the held-out paragraphs, lets TrainFiles write the lexicon,
 * statistics, name-role and model files, lets TrainScorer rerun TrainFiles on fold subsets to
 * collect nets for the path scorer, and ends with the compiled tables. Later steps load files that
 * earlier ones wrote, so their order is fixed. Paragraphs travel as pointers into the caller's
 * corpus, which must stay in place throughout.
 */
#include "tools/trainer/trainer.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/lexicon/context_stat.h"
#include "engine/lexicon/dictionary.h"
#include "engine/facade/model.h"
#include "engine/facade/model_tables.h"
#include "engine/lexicon/dictionary_writer.h"
#include "engine/segment/segment.h"
#include "engine/text/class_words.h"
#include "engine/text/encoding.h"
#include "engine/text/gbk.h"
#include "engine/text/tag_handle.h"
#include "tools/option_parser.h"
#include "tools/trainer/split_counts.h"
#include "tools/trainer/stopwatch.h"
#include "tools/trainer/word_view.h"

namespace veldra {

namespace {

// The smoothing factor the segmenter uses for both passes.
constexpr double kSmoothing = 0.1;
// Words of the corpus split at least this often are listed in
// splitwords.txt; the joint decision's own thresholds pick among them.
constexpr int kMinListedSplits = 2;


bool WriteStopWords(const std::vector<std::string>& words,
                    const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = path + ": cannot create the file";
    return false;
  }
  for (const std::string& w : words) std::fprintf(f, "%s\n", w.c_str());
  if (std::fclose(f) != 0) {
    if (error) *error = path + ": write error";
    return false;
  }
  return true;
}

// Wraps the one record in a vector because Assign takes a list of records beside the shared tag
// table. Both arguments are taken by value so that callers can move them in.
bool SaveContext(std::vector<int> table, ContextRecord record,
                 const std::string& path, std::string* error) {
  CContextStat stat;
  std::vector<ContextRecord> records;
  records.push_back(std::move(record));
  stat.Assign(std::move(table), std::move(records));
  return stat.Save(path, error);
}

// "P,Q,...": distinct pages from 1 to 99, sorted into *pages.
bool ParsePages(std::string_view text, std::vector<int>* pages) {
  pages->clear();
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    int page = 0;
    if (!ParseInt(text.substr(at, comma == std::string_view::npos
                                      ? std::string_view::npos
                                      : comma - at),
                  1, 99, &page)) {
      return false;
    }
    pages->push_back(page);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  // Sorting serves two ends: equal pages become neighbours for the duplicate test, and
  // PartitionCorpus can use a binary search. "3,12,3" sorts to 3,3,12 and is refused.
  std::sort(pages->begin(), pages->end());
  return std::adjacent_find(pages->begin(), pages->end()) == pages->end();
}

}  // namespace

// Fills *spec only on success; a refused text leaves it at the default, which holds nothing out.
// An empty text counts as "none".
bool ParseHoldout(const std::string& text, HoldoutSpec* spec, std::string* error) {
  *spec = HoldoutSpec();
  // A text without a colon makes find return npos, and npos + 1 wraps to 0, so the rest below
  // would be the whole text; none of the prefix tests can then match and the text is refused.
  if (text == "none" || text.empty()) return true;
  const std::string_view rest =
      std::string_view(text).substr(text.find(':') + 1);
  if (text.rfind("every:", 0) == 0) {
    // The lower bound is 2 because with 1 each article would be held out and none left to train
    // on.
    if (ParseInt(rest, 2, 1000000, &spec->every)) {
      spec->kind = HoldoutSpec::Kind::kEveryArticle;
      return true;
    }
  } else if (text.rfind("days:", 0) == 0) {
    // "days:A" is the day A alone.
    const size_t dash = rest.find('-');
    const std::string_view last =
        dash == std::string_view::npos ? rest : rest.substr(dash + 1);
    int a = 0, b = 0;
    // The first day is the lower bound for the last, so "days:9-5" is refused, while "days:7"
    // reads the same digits twice and gives 7 to 7.
    if (ParseInt(rest.substr(0, dash), 1, 31, &a) &&
        ParseInt(last, a, 31, &b)) {
      spec->kind = HoldoutSpec::Kind::kDays;
      spec->firstDay = a;
      spec->lastDay = b;
      return true;
    }
  } else if (text.rfind("pages:", 0) == 0 && ParsePages(rest, &spec->pages)) {
    spec->kind = HoldoutSpec::Kind::kPages;
    return true;
  }
  *spec = HoldoutSpec();
  if (error) {
    *error = "--holdout: '" + text +
             "' is not none, every:N (N >= 2), days:A-B or pages:P,Q";
  }
  return false;
}

// Gives a text that ParseHoldout reads back to the same spec, though not always the text first
// typed: "days:7" returns as "days:7-7" and "pages:9,3" as "pages:3,9".
std::string HoldoutName(const HoldoutSpec& spec) {
  switch (spec.kind) {
    case HoldoutSpec::Kind::kNone: return "none";
    case HoldoutSpec::Kind::kEveryArticle:
      return "every:" + std::to_string(spec.every);
    case HoldoutSpec::Kind::kDays:
      return "days:" + std::to_string(spec.firstDay) + "-" +
             std::to_string(spec.lastDay);
    case HoldoutSpec::Kind::kPages: {
      std::string name = "pages:";
      for (size_t i = 0; i < spec.pages.size(); ++i) {
        name += (i > 0 ? "," : "") + std::to_string(spec.pages[i]);
      }
      return name;
    }
  }
  return "";
}

// Sends each paragraph to exactly one of the two lists, in corpus order. The lists hold pointers
// into `all`, so that vector must outlive them and not be resized.
void PartitionCorpus(const std::vector<CorpusParagraph>& all,
                     const HoldoutSpec& spec,
                     std::vector<const CorpusParagraph*>* training,
                     std::vector<const CorpusParagraph*>* heldOut) {
  training->clear();
  heldOut->clear();
  std::string lastArticle;
  long article = -1;
  for (const CorpusParagraph& p : all) {
    std::string key = p.ArticleKey();
    // Articles are numbered from 0 by watching the key change between neighbouring paragraphs, so
    // a key that comes back after another one counts as a new article. The test for article < 0
    // starts the first article even if its key is empty.
    if (article < 0 || key != lastArticle) {
      ++article;
      lastArticle = key;
    }
    bool held = false;
    switch (spec.kind) {
      case HoldoutSpec::Kind::kNone:
        break;
      case HoldoutSpec::Kind::kEveryArticle:
        // Holds out the last article of each group: with every = 10 these are the numbers 9, 19,
        // 29, that is the tenth, twentieth and thirtieth. Whole articles move together, so text of
        // one article is not shared between the two parts.
        held = article % spec.every == spec.every - 1;
        break;
      case HoldoutSpec::Kind::kDays: {
        std::string day = p.Day();
        // The day of the month is read from the seventh character on, so "19980131" gives 31. A
        // day text of another length gives 0, which lies below any first day ParseHoldout accepts,
        // and the paragraph stays in training.
        int d = day.size() == 8 ? std::atoi(day.c_str() + 6) : 0;
        held = d >= spec.firstDay && d <= spec.lastDay;
        break;
      }
      case HoldoutSpec::Kind::kPages:
        // Needs spec.pages in ascending order, as ParsePages leaves it; a spec filled in by hand
        // must be sorted too.
        held = std::binary_search(spec.pages.begin(), spec.pages.end(),
                                  p.Page());
        break;
    }
    (held ? heldOut : training)->push_back(&p);
  }
}

// Writes one line per paragraph to both files, so that line n of the raw text matches line n of
// the gold text. Raw lines hold the words run together; gold lines hold WORD/TAG items with two
// spaces between them.
bool WriteHeldOut(const std::vector<const CorpusParagraph*>& paragraphs,
                  const std::string& rawPath, const std::string& goldPath,
                  std::string* error) {
  std::FILE* raw = std::fopen(rawPath.c_str(), "wb");
  if (!raw) {
    if (error) *error = rawPath + ": cannot create the file";
    return false;
  }
  std::FILE* gold = std::fopen(goldPath.c_str(), "wb");
  if (!gold) {
    std::fclose(raw);
    if (error) *error = goldPath + ": cannot create the file";
    return false;
  }
  for (const CorpusParagraph* p : paragraphs) {
    bool first = true;
    for (const CorpusToken& t : p->tokens) {
      std::fputs(t.word.c_str(), raw);
      std::fprintf(gold, "%s%s/%s", first ? "" : "  ", t.word.c_str(),
                   TagName(t.tag).c_str());
      first = false;
    }
    std::fputc('\n', raw);
    std::fputc('\n', gold);
  }
  bool ok = std::fclose(raw) == 0;
  // The close comes before `&& ok` so that the gold file is closed even when closing the raw one
  // failed.
  ok = std::fclose(gold) == 0 && ok;
  if (!ok && error) *error = rawPath + ": write error";
  return ok;
}

namespace {

// Removes a folder and what it holds; failures are ignored.
void RemoveFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// Every file but scorer.mdl from the `training` paragraphs into `dir`
// (postag.mdl only `withTagger`).
bool TrainFiles(const std::vector<const CorpusParagraph*>& training,
                const TrainOptions& options, const std::string& dir,
                bool withTagger, std::FILE* log, std::string* error) {
  // A null log silences the progress lines; TrainScorer relies on this when it calls this function
  // for each fold.
  auto say = [log](const char* format, auto... args) {
    if (log) {
      std::fprintf(log, format, args...);
      std::fflush(log);
    }
  };
  std::vector<Sentence> sentences;
  for (const CorpusParagraph* p : training) {
    SplitSentences(*p, options.split, &sentences);
  }
  say("sentences: %zu (split at %s)\n", sentences.size(),
      SentenceSplitName(options.split));

  // Phase 1: words, bigrams, part-of-speech statistics, stop words.
  Stopwatch lexiconTimer;
  LexiconCounts lexicon(options.lexicon);
  const FoldDictionary folds(training, options.formation.folds);
  // The words the fold dictionary reports as unknown are shared: the lexicon gets them here and
  // the word-formation training gets the same set in phase 3.
  const std::unordered_set<std::string> foldUnknown = folds.UnknownWords();
  lexicon.SetUnknownWords(&foldUnknown);
  for (const Sentence& s : sentences) lexicon.AddSentence(s);
  // With this split SplitSentences leaves punctuation tokens out of the sentences, so AddSentence
  // never meets them. They are added here from the paragraphs; with the other splits they arrive
  // inside the sentences, and adding them again would count them twice.
  if (options.split == SentenceSplit::kPunctuation) {
    for (const CorpusParagraph* p : training) {
      for (const CorpusToken& t : p->tokens) {
        if (t.tag == kTagW) lexicon.AddPunctuation(t);
      }
    }
  }
  const double scale = options.frequencyScale;
  std::vector<WordRecord> coreWords = lexicon.CoreWords();
  // From here on coreWords holds scaled frequencies, which matters for the totals compared in
  // phase 2.
  for (WordRecord& r : coreWords) r.frequency = ScaleCount(r.frequency, scale);
  if (!WriteDictionary(coreWords, dir + "/coreDict.dct", error)) return false;
  std::vector<WordRecord> bigrams = lexicon.BigramKeys();
  for (WordRecord& r : bigrams) {
    // Bigrams take both factors: with a frequency scale of 10 and a bigram scale of 0.5 their
    // counts are scaled by 5.
    r.frequency = ScaleCount(r.frequency, scale * options.bigramScale);
  }
  if (!WriteDictionary(bigrams, dir + "/BigramDict.dct", error)) return false;
  std::vector<int> tagTable;
  ContextRecord posRecord;
  lexicon.PosStatistics(&tagTable, &posRecord);
  ScaleRecord(scale, &posRecord);
  // The size is taken now because the table is moved away in the next statement and the report
  // below still needs it.
  size_t tagCount = tagTable.size();
  if (!SaveContext(std::move(tagTable), std::move(posRecord),
                   dir + "/lexical.ctx", error)) {
    return false;
  }
  std::vector<std::string> stopWords = lexicon.StopWords();
  if (!WriteStopWords(stopWords, dir + "/stopwords.txt", error)) return false;
  SplitCounter splitCounter;
  // All sentences go in with one call, since the counter must know every whole word before it can
  // recognise a run that spells one.
  splitCounter.Count(sentences);
  if (!splitCounter.Write(dir + "/splitwords.txt", kMinListedSplits, error)) {
    return false;
  }
  say("lexicon: %ld tokens, %ld words in view, %zu core entries, %zu bigram "
      "keys, %zu tags, %zu stop words, %ld unstorable tokens (%.1f s)\n",
      lexicon.tokens(), lexicon.viewWords(), coreWords.size(), bigrams.size(),
      tagCount, stopWords.size(), lexicon.unstorable(), lexiconTimer.Seconds());

  // Phase 2: name roles over the rough segmentation of every sentence.
  Stopwatch roleTimer;
  CDictionary core, bigram, roughCore;
  // Reads back the two dictionaries just written, so phase 1 must have finished writing them.
  if (!core.Load(dir + "/coreDict.dct", error) ||
      !bigram.Load(dir + "/BigramDict.dct", error)) {
    return false;
  }
  const CDictionary* roughDict = &core;
  std::set<std::string> unknownWords;
  // Picks rare, plain words that the role counting is to treat as unknown. `totals` sums a word's
  // frequency over all its tags, and `plain` records whether each of its occurrences qualifies.
  if (options.unknownAsPlaces > 0) {
    std::map<std::string, int> totals;
    std::map<std::string, bool> plain;
    for (const WordRecord& r : coreWords) totals[r.word] += r.frequency;
    for (const CorpusParagraph* p : training) {
      for (const CorpusToken& t : p->tokens) {
        bool ok = t.tag != kTagNr && t.tag != kTagNs && t.tag != kTagW &&
                  t.word.size() >= 4 && IsAllHanzi(t.word.c_str()) &&
                  ClassifyText(t.word) == WordClass::kPlain;
        auto it = plain.find(t.word);
        // One failing occurrence is enough to rule a word out for good: a word tagged as a common
        // noun ten times and as a person name once ends up false.
        plain[t.word] = (it == plain.end() ? true : it->second) && ok;
      }
    }
    for (const auto& [w, ok] : plain) {
      // The limit is multiplied by scale because the totals are sums of scaled frequencies. With a
      // limit of 2 and a scale of 10, words totalling up to 20 are chosen. A word missing from the
      // core entries reads as 0 and so passes the limit.
      if (ok && totals[w] <= options.unknownAsPlaces * scale) unknownWords.insert(w);
    }
  }
  RoleOptions roleOptions = options.roles;
  roleOptions.scale = scale;
  if (!unknownWords.empty()) roleOptions.unknownWords = &unknownWords;
  // Builds a second core dictionary without person names, place names and the chosen unknown
  // words, so that the rough segmentation has to meet them as it would meet words it does not
  // know. Only the rough pass uses it; the role counts are still given the full core.
  if (options.rolesWithoutNameWords) {
    std::vector<WordRecord> withoutNames;
    for (const WordRecord& r : coreWords) {
      // The tag test drops single records, so a word with both a name tag and another tag keeps
      // the other one; an unknown word loses all its records.
      if (r.tag != kTagNr && r.tag != kTagNs && !unknownWords.count(r.word)) {
        withoutNames.push_back(r);
      }
    }
    std::string path = dir + "/.role-core.dct";
    bool ok = WriteDictionary(withoutNames, path, error) &&
              roughCore.Load(path, error);
    // Removed whether or not the load worked. Left behind, it would be among the files that Train
    // moves to the output folder.
    std::remove(path.c_str());
    if (!ok) return false;
    roughDict = &roughCore;
  }
  RoleCounts roles(roleOptions, core);
  // Place words are gathered from whole paragraphs before the first sentence is aligned, so the
  // list is complete when AddSentence starts.
  for (const CorpusParagraph* p : training) {
    for (const CorpusToken& t : p->tokens) {
      if (t.tag == kTagNs) roles.AddPlaceWord(t.word);
    }
  }
  auto segment = std::make_unique<CSegment>();
  std::string sentence;
  for (const Sentence& s : sentences) {
    if (s.count == 0) continue;
    // The segmenter expects its text between the two markers; SplitSentences keeps sentences short
    // enough to leave room for them.
    sentence = kBeginMarker;
    sentence += s.Text();
    sentence += kEndMarker;
    segment->RoughSegment(sentence.c_str(), *roughDict, bigram, kSmoothing);
    if (segment->resultCount < 1) continue;
    // Pairs the annotated tokens with the first rough result of the same text. A sentence without
    // any result is passed over above.
    roles.AddSentence(s.Tokens(), segment->results[0].data());
  }
  if (!roles.Write(dir, error)) return false;
  say("roles: %ld sentences aligned, %ld skipped; names: %ld person, %ld "
      "place, %ld transliterated (%.1f s)\n",
      roles.sentences(), roles.skipped(),
      roles.model(RoleModelKind::kPerson).names,
      roles.model(RoleModelKind::kPlace).names,
      roles.model(RoleModelKind::kTranslit).names, roleTimer.Seconds());

  // Phase 3: the word-formation model, over whole paragraphs as the
  // segmenter meets them.
  std::vector<Sentence> lines;
  for (const CorpusParagraph* p : training) {
    // These lines ignore options.split, but SplitSentences still cuts a paragraph that exceeds the
    // segmenter's limits, so one paragraph may give several lines.
    SplitSentences(*p, SentenceSplit::kLine, &lines);
  }
  {
    FormationStats stats;
    if (!TrainFormation(lines, folds, foldUnknown, options.formation,
                        dir + "/wordform.mdl", &stats, error)) {
      return false;
    }
    say("word formation: %ld sentences, %ld atoms, %ld features learned, %ld "
        "kept, %zu fold-unknown words (%.1f s)\n",
        stats.sentences, stats.atoms, stats.features, stats.keptFeatures,
        foldUnknown.size(), stats.seconds);
  }

  // Phase 4: the part-of-speech tagger, over whole paragraphs too.
  if (withTagger) {
    PosTrainingStats stats;
    // Uses the full core dictionary, not the reduced one that phase 2 may have used for its rough
    // pass.
    if (!TrainPosTagger(lines, folds, core, options.tagger,
                        dir + "/postag.mdl", &stats, error)) {
      return false;
    }
    say("part-of-speech tagger: %ld sentences, %ld words, %ld tags, %ld "
        "features learned, %ld kept with %ld weights, last pass %.4f right "
        "(%.1f s)\n",
        stats.sentences, stats.words, stats.tags, stats.features,
        stats.keptFeatures, stats.weights, stats.lastPassAccuracy,
        stats.seconds);
  }

  return true;
}

// Phase 5: the path scorer, over the nets of the first options.scorer.folds
// folds of `training`, each segmented with data trained on the other folds
// (in a folder under `dir`, removed again).
bool TrainScorer(const std::vector<const CorpusParagraph*>& training,
                 const TrainOptions& options, const std::string& dir,
                 std::FILE* log, std::string* error) {
  Stopwatch timer;
  const FoldDictionary folds(training, options.formation.folds);
  // Fold numbers come from a split into formation.folds parts, so asking for more scorer folds
  // than that adds nothing. With 10 formation folds and 3 scorer folds, only folds 0, 1 and 2
  // supply nets, each from data trained on the other nine.
  const int scorerFolds = std::min(options.scorer.folds, options.formation.folds);
  CScorerTrainer scorer;
  for (int f = 0; f < scorerFolds; ++f) {
    std::vector<const CorpusParagraph*> rest, fold;
    for (const CorpusParagraph* p : training) {
      (folds.FoldOf(p) == f ? fold : rest).push_back(p);
    }
    if (fold.empty() || rest.empty()) continue;  // a corpus of few articles
    const std::string foldDir = dir + "/.scorer-fold";
    // Clears what might be left under this name, since create_directory returns false for a folder
    // that already exists.
    RemoveFolder(foldDir);
    std::error_code ec;
    if (!std::filesystem::create_directory(foldDir, ec)) {
      if (error) *error = foldDir + ": cannot create the folder";
      return false;
    }
    // The tagger is left out here, and the null log keeps the fold's progress lines out of the
    // report.
    bool ok = TrainFiles(rest, options, foldDir, false, nullptr, error);
    if (ok) {
      ModelOrError loaded = CModel::Load(foldDir);
      if (loaded) {
        // Nets from each fold pile up in the one trainer, which is why Train is called only after
        // the loop.
        scorer.AddNets(loaded.model, fold);
      } else {
        if (error) *error = loaded.error;
        ok = false;
      }
    }
    // Done before the result is looked at, so a failed fold leaves no folder behind either.
    RemoveFolder(foldDir);
    if (!ok) return false;
  }
  ScorerStats stats;
  const ScorerOptions& so = options.scorer;
  if (!scorer.Train(so, dir + "/scorer.mdl", &stats, error)) return false;
  for (const ScorerTry& t : so.tries) {
    // Each try starts from the main options and changes the rate and the epochs; a negative cost
    // means that the main value is kept. All tries learn from the nets already gathered, so no
    // fold is trained again.
    ScorerOptions tried = so;
    tried.rate = t.rate;
    tried.epochs = t.epochs;
    if (t.wrongCost >= 0) tried.wrongCost = t.wrongCost;
    if (t.oovCost >= 0) tried.oovCost = t.oovCost;
    char name[96];
    // The settings form the name, so a rate of 0.5 with 8 epochs starts "/scorer-0.5-8-". The
    // slash joins it to the folder, and the log line skips it with name + 1.
    std::snprintf(name, sizeof(name), "/scorer-%g-%d-%g-%g.mdl", t.rate,
                  t.epochs, tried.wrongCost, tried.oovCost);
    ScorerStats tryStats;
    if (!scorer.Train(tried, dir + name, &tryStats, error)) return false;
    if (log) {
      std::fprintf(log, "  try %s: annotated words on the paths %ld\n",
                   name + 1, tryStats.rightAfter);
    }
  }
  if (log) {
    std::fprintf(log,
                 "path scorer: %d folds, %ld sentences (%ld whole in their "
                 "nets), %ld cells, %ld updates in the last pass; annotated "
                 "words on the paths %ld of %ld, %ld with the joint "
                 "decision's weights; %ld lexical keys, %ld weights kept "
                 "(%.1f s)\n",
                 scorerFolds, stats.sentences, stats.reachable, stats.cells,
                 stats.lastPassUpdates, stats.rightAfter, stats.goldWords,
                 stats.rightBefore, stats.lexicalKeys, stats.lexicalKept,
                 timer.Seconds());
    std::fflush(log);
  }
  return true;
}

// The last file: the tables a load of `dir` builds (engine/facade/
// model_tables.h), compiled from the files written before.
bool CompileTables(const std::string& dir, std::FILE* log,
                   std::string* error) {
  Stopwatch timer;
  // Loading the folder proves that the files written so far can be read together, and a load that
  // fails ends the training with its message.
  ModelOrError loaded = CModel::Load(dir);
  if (!loaded) {
    if (error) *error = loaded.error;
    return false;
  }
  if (!loaded.model->WriteTables(dir, error)) return false;
  if (log) {
    std::fprintf(log, "compiled tables: %s (%.1f s)\n", kModelTablesFile,
                 timer.Seconds());
    std::fflush(log);
  }
  return true;
}

// The training itself: every file is written into `dir`, the held-out part
// into options.heldOutDir or `dir`.
bool TrainInto(const std::vector<CorpusParagraph>& corpus,
               const TrainOptions& options, const std::string& dir,
               std::FILE* log, std::string* error) {
  Stopwatch total;
  auto say = [log](const char* format, auto... args) {
    if (log) {
      std::fprintf(log, format, args...);
      std::fflush(log);
    }
  };
  std::vector<const CorpusParagraph*> training, heldOut;
  PartitionCorpus(corpus, options.holdout, &training, &heldOut);
  say("corpus: %zu paragraphs; training %zu, held out %zu (holdout %s)\n",
      corpus.size(), training.size(), heldOut.size(),
      HoldoutName(options.holdout).c_str());
  // Here the tagger is wanted, unlike in the fold runs.
  if (!TrainFiles(training, options, dir, true, log, error)) return false;
  if (options.scorer.folds > 0 &&
      !TrainScorer(training, options, dir, log, error)) {
    return false;
  }
  // Must follow the scorer, because the tables are compiled from the files in the folder at this
  // moment.
  if (!CompileTables(dir, log, error)) return false;

  if (!heldOut.empty()) {
    // Without a folder of their own the held-out files go into the build folder and are moved with
    // the rest. With one they are written there directly.
    std::string hdir = options.heldOutDir.empty() ? dir : options.heldOutDir;
    if (!WriteHeldOut(heldOut, hdir + "/heldout.raw.txt",
                      hdir + "/heldout.gold.txt", error)) {
      return false;
    }
    // Names the final place rather than `dir`, which is the build folder and will be gone when the
    // run ends.
    say("held out: %zu paragraphs written to %s/heldout.{raw,gold}.txt\n",
        heldOut.size(),
        (options.heldOutDir.empty() ? options.outDir : options.heldOutDir)
            .c_str());
  }
  say("done in %.1f s\n", total.Seconds());
  return true;
}

// A corpus that would give useless data: no annotated word at all (empty,
// or only paragraph ids), or text that is not GBK (a UTF-8 corpus).
bool CheckCorpus(const std::vector<CorpusParagraph>& corpus,
                 std::string* error) {
  bool anyWord = false;
  size_t nonAscii = 0;
  size_t readAsUtf8 = 0;
  int firstNotGbk = 0;  // line of the first word that is not GBK
  std::string converted;
  for (const CorpusParagraph& p : corpus) {
    for (const CorpusToken& t : p.tokens) {
      anyWord = true;
      const bool ascii = std::all_of(t.word.begin(), t.word.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      });
      // Pure ASCII words are the same bytes in both encodings and tell nothing about which one is
      // used.
      if (ascii) continue;
      ++nonAscii;
      if (Utf8ToGbk(t.word, &converted)) ++readAsUtf8;
      // Only the first failing word is located; once its line is known, the test is skipped for
      // the words after it.
      if (firstNotGbk == 0 && !GbkToUtf8(t.word, &converted)) {
        firstNotGbk = p.lineNumber;
      }
    }
  }
  std::string problem;
  // The order of the tests decides the message. Three Chinese words that all read as UTF-8 give
  // the UTF-8 message, even if one also fails as GBK; if only two of the three do, the line of the
  // first word that fails as GBK is reported instead.
  if (!anyWord) {
    problem = "the corpus holds no annotated words (it is empty or holds "
              "only paragraph ids)";
  } else if (nonAscii > 0 && readAsUtf8 == nonAscii) {
    // GBK words are almost never valid UTF-8 as well; a corpus all of whose
    // Chinese words are is UTF-8 even where its bytes happen to pair up.
    problem = "the corpus is UTF-8 text; it must be GBK (iconv -f utf-8 -t "
              "gbk converts it)";
  } else if (firstNotGbk > 0) {
    problem = "line " + std::to_string(firstNotGbk) +
              ": a word that is not GBK text; the corpus must be GBK";
  }
  if (problem.empty()) return true;
  if (error) *error = problem + "; nothing written";
  return false;
}

}  // namespace

// Returns false with a message in *error, if given, when the corpus is refused or a step fails.
// The output folder must already exist; it is not created.
bool Train(const std::vector<CorpusParagraph>& corpus,
           const TrainOptions& options, std::FILE* log, std::string* error) {
  namespace fs = std::filesystem;
  if (!CheckCorpus(corpus, error)) return false;
  // Everything is built in a fresh folder beside the output folder (on the
  // same file system) and moved into place only when the whole set is
  // written, so a failure or a killed run never leaves a mix of new, old
  // and truncated files that would load without complaint.
  std::string outDir = options.outDir.empty() ? "." : options.outDir;
  while (outDir.size() > 1 && outDir.back() == '/') outDir.pop_back();
  std::error_code ec;
  if (!fs::is_directory(outDir, ec)) {
    if (error) *error = outDir + ": no such folder to write the data into";
    return false;
  }
  const fs::path out(outDir);
  // For "a/data" this gives "a/.data.training-XXXXXX", and for plain "data" the same name without
  // a parent. The trailing slashes were stripped above because filename() is empty for "a/data/".
  std::string pattern =
      (out.has_parent_path() ? out.parent_path().string() + "/" : "") + "." +
      out.filename().string() + ".training-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so `pattern` holds the real folder name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    if (error) {
      *error = pattern + ": cannot create the build folder: " +
               std::strerror(errno);
    }
    return false;
  }
  const std::string building = pattern;
  if (!TrainInto(corpus, options, building, log, error)) {
    RemoveFolder(building);
    return false;
  }
  // The names are collected before the first rename, so the folder does not change while it is
  // being listed.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(building, ec)) {
    names.push_back(entry.path().filename().string());
  }
  if (ec) {
    if (error) *error = building + ": " + ec.message();
    RemoveFolder(building);
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string from = building + "/" + name;
    const std::string to = outDir + "/" + name;
    // rename replaces a file of the same name in the output folder; files there that this run did
    // not produce are left alone.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      if (error) {
        *error = "cannot move " + from + " to " + to + ": " +
                 std::strerror(errno);
      }
      RemoveFolder(building);
      return false;
    }
  }
  RemoveFolder(building);
  return true;
}

}  // namespace veldra

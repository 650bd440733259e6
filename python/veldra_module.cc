// The Python module `veldra._veldra`: the segmenter for Python programs
// (Segmenter) and the pieces of a batch run that the distributed driver
// (veldra/dask.py) drives, so that it follows the batch's own layout rules
// instead of repeating them.
//
// Text crosses the edge as UTF-8 `str`; inside it is GBK as everywhere in
// the engine. Paths cross as str, bytes or os.PathLike (os.fsencode). Errors
// a caller can cause become FileNotFoundError, TypeError or ValueError
// naming the argument, file and line; the Python class veldra.Segmenter
// (veldra/_segmenter.py) wraps this module's Segmenter with pickling and
// warnings.
#include <dlfcn.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/batch.h"
#include "app/batch_discovery.h"
#include "app/batch_layout.h"
#include "app/candidate_table.h"
#include "app/discovered_words.h"
#include "app/document_encoding.h"
#include "app/word_candidates.h"
#include "app/data_dir.h"
#include "app/file_io.h"
#include "app/line_segmenter.h"
#include "app/segmenter_pool.h"
#include "app/stages.h"
#include "app/user_dict_files.h"
#include "engine/facade/render_tag.h"
#include "engine/text/tag_handle.h"
#include "engine/text/encoding.h"

namespace py = pybind11;

namespace veldra {
namespace {

// A message of ours as str. Messages quote paths and file contents, which
// need not be UTF-8: such bytes are shown as \xNN rather than losing the
// message.
py::str MessageText(const std::string& message) {
  PyObject* text = PyUnicode_DecodeUTF8(message.data(),
                                        static_cast<Py_ssize_t>(message.size()),
                                        "backslashreplace");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// Raises `type` (a Python exception class) with `message`.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, MessageText(message).ptr());
  throw py::error_already_set();
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
  return all;
}

// The installed data: data/ inside the package (as pip installs it), else
// share/veldra in the nearest folder above this module that has it
// (<prefix>/lib/python3/dist-packages/veldra/ lies four levels below
// <prefix>); empty when there is none.
std::string ModuleDataDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ModuleDataDir), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  std::error_code ec;
  std::filesystem::path dir =
      std::filesystem::absolute(info.dli_fname, ec).parent_path();
  if (IsRegularFile((dir / "data" / "coreDict.dct").string())) {
    return (dir / "data").string();
  }
  for (int up = 0; up < 6 && !dir.empty(); ++up) {
    const std::filesystem::path data = dir / "share" / "veldra";
    if (IsRegularFile((data / "coreDict.dct").string())) return data.string();
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return std::string();
}

// The data folder as the command line finds it, with the installed data
// taken from beside the module instead of beside the program.
DataDirChoice FindData(const std::string& flag) {
  return ResolveDataDir(flag, ModuleDataDir());
}

// How the data folder was chosen, said as a Python caller knows it: the
// command line's words for the sources that differ.
std::string PythonSource(const std::string& source) {
  static const struct {
    const char* commandLine;
    const char* python;
  } kWords[] = {
      {"given with --data", "given as data="},
      {"the program's own", "installed with the module"},
      {"the program's own, missing", "installed with the module, missing"},
  };
  for (const auto& w : kWords) {
    if (source == w.commandLine) return w.python;
  }
  return source;
}

// A path argument (str, bytes or os.PathLike) as the file system's bytes;
// TypeError naming `argument` otherwise.
std::string PathBytes(const py::handle& value, const char* argument) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__")) {
    Raise(PyExc_TypeError,
          std::string(argument) + " must be a path (str, bytes or "
          "os.PathLike), not " +
              py::str(py::type::of(value).attr("__name__")).cast<std::string>());
  }
  return py::module_::import("os").attr("fsencode")(value).cast<std::string>();
}

// `stages`: None (the command line's default) or a whole number from 0 to
// kAllStages; TypeError or ValueError naming `stages` otherwise.
uint16_t CheckedStages(const py::handle& stages) {
  if (stages.is_none()) return kCommandLineStages;
  const char* kMask =
      "stages must be a mask of 1 (tagging), 2 (place names), 4 (person "
      "names), 8 (transliterated names), 16 (unknown ordinary words), 32 "
      "(the trained tagger), 64 (the joint decision) and 128 (the trained "
      "path scorer), 0 to 255";
  PyObject* index = py::isinstance<py::bool_>(stages)
                        ? nullptr
                        : PyNumber_Index(stages.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    Raise(PyExc_TypeError,
          std::string(kMask) + ", not " +
              py::str(py::type::of(stages).attr("__name__")).cast<std::string>() +
              " " + py::repr(stages).cast<std::string>());
  }
  const py::int_ value = py::reinterpret_steal<py::int_>(index);
  int overflow = 0;
  const long long mask = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || mask < 0 || mask > kAllStages) {
    Raise(PyExc_ValueError, std::string(kMask) + ", not " +
                                py::str(py::handle(value)).cast<std::string>());
  }
  return static_cast<uint16_t>(mask);
}

// None, one path or an iterable of paths, each as the file system's bytes.
std::vector<std::string> PathList(const py::object& value) {
  std::vector<std::string> paths;
  if (value.is_none()) return paths;
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
      py::hasattr(value, "__fspath__")) {
    paths.push_back(PathBytes(value, "user_dict"));
    return paths;
  }
  if (!py::isinstance<py::iterable>(value)) {
    PathBytes(value, "user_dict");  // raises the TypeError
  }
  for (const py::handle item : value) {
    paths.push_back(PathBytes(item, "user_dict"));
  }
  return paths;
}

// Loads `pool` from the data folder `data` (None: found as the command line
// finds it) with the user dictionaries `userDicts` (read in `encoding`).
// Returns the data folder used.
std::string LoadPool(CSegmenterPool* pool, const py::object& data,
                     uint16_t stages, const py::object& userDicts,
                     TextEncoding userDictEncoding) {
  const std::string flag =
      data.is_none() ? std::string() : PathBytes(data, "data");
  const DataDirChoice dir = FindData(flag);
  if (!IsDirectory(dir.dir)) {
    Raise(PyExc_FileNotFoundError, "data folder " + dir.dir + " (" +
                                       PythonSource(dir.source) +
                                       "): no such directory");
  }
  const std::vector<std::string> dictPaths = PathList(userDicts);
  for (const std::string& path : dictPaths) {
    if (!IsRegularFile(path) && !IsDirectory(path)) {
      Raise(PyExc_FileNotFoundError,
            "user_dict " + path + ": no such file");
    }
  }
  std::string error;
  std::vector<DictWord> words;
  if (!dictPaths.empty()) {
    std::vector<int> tags;
    if (!ReadDataTags(dir.dir, &tags, &error)) {
      Raise(IsRegularFile(dir.dir + "/lexical.ctx") ? PyExc_ValueError
                                                    : PyExc_FileNotFoundError,
            "cannot load the data folder " + dir.dir + ": " + error);
    }
    std::vector<std::string> messages;
    if (!ReadUserDictionaries(dictPaths, userDictEncoding, tags, &words,
                              &messages)) {
      Raise(PyExc_ValueError, JoinLines(messages));
    }
  }
  bool loaded;
  {
    py::gil_scoped_release release;
    loaded = pool->Load(dir.dir, stages, words, &error);
  }
  if (!loaded) {
    PyObject* type = PyExc_ValueError;
    for (const char* file : {"coreDict.dct", "lexical.ctx", "BigramDict.dct",
                             "stopwords.txt"}) {
      if (!IsRegularFile(dir.dir + "/" + file)) type = PyExc_FileNotFoundError;
    }
    Raise(type, "cannot load the data folder " + dir.dir + ": " + error);
  }
  return dir.dir;
}

std::string RenderedTag(int tag) {
  char text[3];
  RenderTag(text, tag);
  return text;
}

// Segments `text` line by line (lines end at "\n", as `veldra segment`
// reads them) into *words.
void SegmentText(CSegmenterPool::CLease& lease, std::string_view text,
                 std::vector<LineWord>* words) {
  std::vector<LineWord> line;
  words->clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lease->lines->SegmentLine(text.substr(start, end - start), &line);
    for (LineWord& w : line) words->push_back(std::move(w));
    start = end + 1;
  }
}

// One document's candidates for the Dask driver's client: (GBK text,
// occurrences, whole, edges, places, documents, probability sum, tag, left
// neighbors, right neighbors), each Neighbors as its codes and counts
// (code, count, ... for every slot) and then its other count.
using CandidateTuple =
    std::tuple<py::bytes, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
               double, int, std::vector<uint32_t>, std::vector<uint32_t>>;

std::vector<uint32_t> NeighborNumbers(const Neighbors& n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < kNeighborSlots; ++i) {
    out.push_back(n.code[i]);
    out.push_back(n.count[i]);
  }
  out.push_back(n.others);
  return out;
}

Neighbors NeighborsOf(const std::vector<uint32_t>& numbers) {
  Neighbors n;
  if (numbers.size() != 2 * kNeighborSlots + 1) {
    Raise(PyExc_ValueError, "a candidate's neighbors need " +
                                std::to_string(2 * kNeighborSlots + 1) +
                                " numbers");
  }
  for (int i = 0; i < kNeighborSlots; ++i) {
    n.code[i] = static_cast<uint16_t>(numbers[2 * i]);
    n.count[i] = numbers[2 * i + 1];
  }
  n.others = numbers[2 * kNeighborSlots];
  return n;
}

std::vector<CandidateTuple> CandidateTuples(const CandidateMap& document) {
  std::vector<CandidateTuple> out;
  out.reserve(document.size());
  for (const auto& [text, c] : document) {
    out.emplace_back(py::bytes(text), c.occurrences, c.whole, c.edges,
                     c.places, c.documents, c.probability, c.tag,
                     NeighborNumbers(c.left), NeighborNumbers(c.right));
  }
  return out;
}

// The kept words as Python sees them: (word, tag, occurrences, documents).
py::list WordTuples(const std::vector<DiscoveredWord>& words) {
  py::list out;
  for (const DiscoveredWord& w : words) {
    out.append(py::make_tuple(py::str(GbkToUtf8Lossy(w.text)), TagName(w.tag),
                              w.occurrences, w.documents));
  }
  return out;
}

// Writes the list of kept words, raising OSError naming the file.
void WriteWordList(const std::string& path,
                   const std::vector<DiscoveredWord>& words,
                   uint64_t documents, TextEncoding encoding) {
  std::string error;
  bool written;
  {
    py::gil_scoped_release release;
    written = WriteDiscoveredWords(path, words, documents, encoding, &error);
  }
  if (!written) Raise(PyExc_OSError, error);
}

class PySegmenter {
 public:
  PySegmenter(const py::object& data, const py::object& stages,
              const py::object& userDict) {
    stages_ = CheckedStages(stages);
    dataDir_ = LoadPool(&pool_, data, stages_, userDict, TextEncoding::Utf8);
  }

  // What the command line warns about for these stages: role files or the
  // word-formation model missing from the data folder.
  std::vector<py::str> MissingModelFiles() const {
    std::vector<py::str> out;
    for (const std::string& m : pool_.model().MissingModelFiles(stages_)) {
      out.push_back(MessageText(m));
    }
    return out;
  }

  std::vector<std::string> Cut(const py::str& str) {
    const std::string text = str;
    std::vector<LineWord> words;
    {
      py::gil_scoped_release release;
      auto lease = pool_.Acquire();
      SegmentText(lease, text, &words);
    }
    std::vector<std::string> out;
    out.reserve(words.size());
    for (LineWord& w : words) out.push_back(std::move(w.text));
    return out;
  }

  std::vector<std::pair<std::string, std::string>> Tag(const py::str& str) {
    const std::string text = str;
    std::vector<LineWord> words;
    {
      py::gil_scoped_release release;
      auto lease = pool_.Acquire();
      SegmentText(lease, text, &words);
    }
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(words.size());
    for (LineWord& w : words) {
      out.emplace_back(std::move(w.text), RenderedTag(w.tag));
    }
    return out;
  }

  std::vector<std::vector<std::string>> CutMany(const py::handle& texts) {
    if (py::isinstance<py::str>(texts) || py::isinstance<py::bytes>(texts) ||
        !py::isinstance<py::iterable>(texts)) {
      Raise(PyExc_TypeError,
            "cut_many takes an iterable of str (use cut() for one text), "
            "not " + py::str(py::type::of(texts).attr("__name__"))
                         .cast<std::string>());
    }
    std::vector<std::string> inputs;
    for (const py::handle item : texts) {
      if (!py::isinstance<py::str>(item)) {
        Raise(PyExc_TypeError,
              "cut_many takes an iterable of str, not of " +
                  py::str(py::type::of(item).attr("__name__"))
                      .cast<std::string>());
      }
      inputs.push_back(item.cast<std::string>());
    }
    std::vector<std::vector<std::string>> out(inputs.size());
    {
      py::gil_scoped_release release;
      auto lease = pool_.Acquire();
      std::vector<LineWord> words;
      for (size_t i = 0; i < inputs.size(); ++i) {
        SegmentText(lease, inputs[i], &words);
        out[i].reserve(words.size());
        for (LineWord& w : words) out[i].push_back(std::move(w.text));
      }
    }
    return out;
  }

  bool IsStopWord(const py::str& str) const {
    const std::string word = str;
    std::string gbk;
    if (!Utf8ToGbk(word, &gbk)) return false;
    return pool_.model().IsStopWord(gbk.c_str());
  }

  // Learns the words of `texts` (each a document) as a corpus-adaptive run
  // does in its first pass; writes them to `wordList` (a path, or None) as
  // a UTF-8 user dictionary. Returns (word, tag, occurrences, documents).
  py::list LearnWords(const py::handle& texts, const py::object& wordList) {
    if (py::isinstance<py::str>(texts) || py::isinstance<py::bytes>(texts) ||
        !py::isinstance<py::iterable>(texts)) {
      Raise(PyExc_TypeError,
            "learn_words takes an iterable of str, one per document, not " +
                py::str(py::type::of(texts).attr("__name__"))
                    .cast<std::string>());
    }
    const std::string path =
        wordList.is_none() ? std::string() : PathBytes(wordList, "word_list");
    CCandidateTable table;
    std::vector<DiscoveredWord> words;
    for (const py::handle item : texts) {
      if (!py::isinstance<py::str>(item)) {
        Raise(PyExc_TypeError,
              "learn_words takes an iterable of str, not of " +
                  py::str(py::type::of(item).attr("__name__"))
                      .cast<std::string>());
      }
      const std::string text = item.cast<std::string>();
      py::gil_scoped_release release;
      const DocumentText gbk =
          ReadDocumentText(text, "", false, TextEncoding::Utf8);
      CandidateMap document;
      auto lease = pool_.Acquire();
      GatherCandidates(*lease->segmenter, gbk.gbk, &document);
      table.AddDocument(document);
    }
    {
      py::gil_scoped_release release;
      words = table.Select(pool_.model(), DiscoverySettings());
    }
    if (!path.empty()) {
      WriteWordList(path, words, table.documents(), TextEncoding::Utf8);
    }
    return WordTuples(words);
  }

  py::object data() const {
    return py::module_::import("os").attr("fsdecode")(py::bytes(dataDir_));
  }
  int stages() const { return stages_; }

 private:
  CSegmenterPool pool_;
  std::string dataDir_;
  uint16_t stages_ = 0;
};

// `self` of a method as the object it holds; TypeError for anything else,
// such as an instance made with __new__ alone, whose object was never
// constructed.
template <typename T>
T* Loaded(const py::handle& self) {
  if (!py::isinstance(self, py::type::of<T>())) {
    Raise(PyExc_TypeError, "a method of " +
                               py::str(py::type::of<T>().attr("__name__"))
                                   .cast<std::string>() +
                               " called on another kind of object");
  }
  auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
  const py::detail::value_and_holder held = instance->get_value_and_holder(
      py::detail::get_type_info(typeid(T)));
  if (!held || !held.holder_constructed()) {
    Raise(PyExc_TypeError,
          "this object was made without __init__ and holds no data: make it "
          "by calling its class, e.g. veldra.Segmenter(...)");
  }
  return held.template value_ptr<T>();
}

// ---- The batch run's layout and per-document work, for veldra.dask ----

TextEncoding EncodingNamed(const std::string& name) {
  TextEncoding encoding;
  if (!ParseTextEncoding(name, &encoding)) {
    Raise(PyExc_ValueError, "unknown encoding '" + name + "' (gbk or utf-8)");
  }
  return encoding;
}

std::string EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? "utf-8" : "gbk";
}

// A scanned work directory (ScanWorkDir): the classes and document counts
// `veldra batch` prints before it loads anything.
struct PyScan {
  ScanResult scan;
};

// Raises FileNotFoundError/ValueError when the work directory cannot be
// used.
PyScan ScanRun(const py::bytes& workDir) {
  PyScan result;
  std::string error;
  if (!ScanWorkDir(std::string(workDir), &result.scan, &error)) {
    Raise(error.find("no such directory") != std::string::npos
              ? PyExc_FileNotFoundError
              : PyExc_ValueError,
          error);
  }
  return result;
}

// The word list's path of an adaptive run over a scan; ValueError when a
// class folder would write its summary there.
py::bytes WordListPath(const PyScan& scanned) {
  std::string path;
  std::string error;
  if (!DiscoveredWordsPath(scanned.scan, &path, &error)) {
    Raise(PyExc_ValueError, error);
  }
  return py::bytes(path);
}

// Plans the run over a scan: what `veldra batch` does before its first
// document (the output folders are made).
py::dict PlanRun(const PyScan& scanned, bool detect,
                 const std::string& encoding, bool utf8WhenAllUtf8) {
  const ScanResult& scan = scanned.scan;
  BatchOptions options;
  options.detectEncoding = detect;
  options.encoding = EncodingNamed(encoding);
  options.utf8WhenAllUtf8 = utf8WhenAllUtf8;
  BatchPlan plan;
  TextEncoding output;
  {
    py::gil_scoped_release release;
    output = OutputEncoding(scan, options);
    plan = PlanBatch(scan);
  }
  py::dict result;
  result["output_encoding"] = EncodingName(output);
  py::list classes;
  for (const ClassPlan& c : plan.classes) {
    classes.append(py::make_tuple(py::bytes(c.summaryPath),
                                  py::bytes(c.countLine), c.firstJob,
                                  c.jobCount));
  }
  py::list jobs;
  for (const DocumentJob& j : plan.jobs) {
    jobs.append(py::make_tuple(py::bytes(j.inputPath),
                               py::bytes(j.outputPath),
                               py::bytes(j.sameOutputAs)));
  }
  py::list warnings;
  for (const std::string& w : plan.warnings) warnings.append(py::bytes(w));
  result["classes"] = classes;
  result["jobs"] = jobs;
  result["warnings"] = warnings;
  result["failures"] = plan.failures;
  return result;
}

// Checks the user dictionaries against the data's tags before anything is
// scanned, as `veldra batch` does: FileNotFoundError when the data's tags
// cannot be read, ValueError with one line per problem when a dictionary
// is bad.
void CheckUserDicts(const std::vector<std::string>& paths,
                    const std::string& encoding, const std::string& dataDir) {
  std::vector<int> tags;
  std::string error;
  if (!ReadDataTags(dataDir, &tags, &error)) {
    Raise(PyExc_FileNotFoundError, error);
  }
  std::vector<DictWord> words;
  std::vector<std::string> messages;
  if (!ReadUserDictionaries(paths, EncodingNamed(encoding), tags, &words,
                            &messages)) {
    Raise(PyExc_ValueError, JoinLines(messages));
  }
}

// One worker's segmenters for the documents of a batch run.
class PyDocumentProcessor {
 public:
  PyDocumentProcessor(const py::object& data, int stages,
                      const py::object& userDicts,
                      const std::string& userDictEncoding) {
    const uint16_t mask = CheckedStages(py::int_(stages));
    dataDir_ = LoadPool(&pool_, data, mask, userDicts,
                        EncodingNamed(userDictEncoding));
  }

  std::vector<py::bytes> MissingModelFiles() const {
    std::vector<py::bytes> out;
    for (const std::string& m :
         pool_.model().MissingModelFiles(pool_.stageMask())) {
      out.emplace_back(m);
    }
    return out;
  }

  // jobs: (input, output, same_output_as) byte strings. Returns per job
  // (line, bytes read, warnings, failed).
  // `encoding` is the run's output encoding (plan_run's answer), which is
  // also the documents' own when they are not detected.
  py::list Process(const std::vector<std::tuple<std::string, std::string,
                                                std::string>>& jobs,
                   bool removeStopWords, bool tags, bool detect,
                   const std::string& encoding) {
    BatchOptions options;
    options.removeStopWords = removeStopWords;
    options.tagOutput = tags;
    options.detectEncoding = detect;
    options.encoding = EncodingNamed(encoding);
    std::vector<DocumentResult> results(jobs.size());
    {
      py::gil_scoped_release release;
      auto lease = pool_.Acquire();
      for (size_t i = 0; i < jobs.size(); ++i) {
        DocumentJob job{std::get<0>(jobs[i]), std::get<1>(jobs[i]),
                        std::get<2>(jobs[i])};
        ProcessDocument(*lease->segmenter, job, options, &results[i]);
      }
    }
    py::list out;
    for (DocumentResult& r : results) {
      py::list warnings;
      for (const std::string& w : r.warnings) warnings.append(py::bytes(w));
      out.append(py::make_tuple(py::bytes(r.line), r.bytes, warnings,
                                r.failed));
    }
    return out;
  }

  // The first pass of an adaptive run over `jobs` (as for Process): per
  // job, the bytes read and its candidates (CandidateTuples).
  std::vector<std::pair<uint64_t, std::vector<CandidateTuple>>> Gather(
      const std::vector<std::tuple<std::string, std::string, std::string>>&
          jobs,
      bool detect, const std::string& encoding) {
    BatchOptions options;
    options.detectEncoding = detect;
    options.encoding = EncodingNamed(encoding);
    std::vector<CandidateMap> documents(jobs.size());
    std::vector<uint64_t> bytes(jobs.size());
    {
      py::gil_scoped_release release;
      auto lease = pool_.Acquire();
      for (size_t i = 0; i < jobs.size(); ++i) {
        DocumentJob job{std::get<0>(jobs[i]), std::get<1>(jobs[i]),
                        std::get<2>(jobs[i])};
        bytes[i] = GatherDocumentCandidates(*lease->segmenter, job, options,
                                            &documents[i]);
      }
    }
    std::vector<std::pair<uint64_t, std::vector<CandidateTuple>>> out;
    out.reserve(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
      out.emplace_back(bytes[i], CandidateTuples(documents[i]));
    }
    return out;
  }

  const std::string& data() const { return dataDir_; }

 private:
  CSegmenterPool pool_;
  std::string dataDir_;
};

// The client's side of an adaptive Dask run: the documents' candidates
// added in document order, then the kept words chosen against the data
// (loaded here once) and written as the run's word list.
class PyCandidateTable {
 public:
  void AddDocument(const std::vector<CandidateTuple>& document) {
    CandidateMap map;
    for (const CandidateTuple& t : document) {
      CandidateCounts c;
      c.occurrences = std::get<1>(t);
      c.whole = std::get<2>(t);
      c.edges = std::get<3>(t);
      c.places = std::get<4>(t);
      c.documents = std::get<5>(t);
      c.probability = std::get<6>(t);
      c.tag = std::get<7>(t);
      c.left = NeighborsOf(std::get<8>(t));
      c.right = NeighborsOf(std::get<9>(t));
      map.emplace(std::string(std::get<0>(t)), c);
    }
    table_.AddDocument(map);
  }

  // Chooses the words against the data folder (with the run's user
  // dictionaries) and writes them to `listPath`; returns how many.
  size_t SelectAndWrite(const py::object& data, int stages,
                        const py::object& userDicts,
                        const std::string& userDictEncoding,
                        const std::string& listPath,
                        const std::string& listEncoding) {
    CSegmenterPool pool;
    LoadPool(&pool, data, CheckedStages(py::int_(stages)), userDicts,
             EncodingNamed(userDictEncoding));
    std::vector<DiscoveredWord> words;
    {
      py::gil_scoped_release release;
      words = table_.Select(pool.model(), DiscoverySettings());
    }
    WriteWordList(listPath, words, table_.documents(),
                  EncodingNamed(listEncoding));
    return words.size();
  }

  size_t size() const { return table_.size(); }
  uint64_t documents() const { return table_.documents(); }

 private:
  CCandidateTable table_;
};

// Writes one class summary; returns the warnings (empty when it was
// written).
std::vector<py::bytes> WriteSummary(const std::string& summaryPath,
                                    const std::string& countLine,
                                    const std::vector<std::string>& lines) {
  std::vector<std::string> warnings;
  {
    py::gil_scoped_release release;
    ClassPlan plan;
    plan.summaryPath = summaryPath;
    plan.countLine = countLine;
    CSummaryWriter summary;
    std::string error;
    if (!summary.Open(plan, &error)) warnings.push_back(error);
    for (const std::string& line : lines) summary.AddDocument(line);
    if (!summary.Commit(&error)) warnings.push_back(error);
  }
  return std::vector<py::bytes>(warnings.begin(), warnings.end());
}

}  // namespace
}  // namespace veldra

PYBIND11_MODULE(_veldra, m) {
  using namespace veldra;
  m.doc() = "Veldra's Chinese word segmenter (compiled part of the veldra package)";

  // The loaded segmenter behind veldra.Segmenter. Its methods take `self`
  // by pointer and refuse an instance whose __init__ never ran (made with
  // __new__), which pybind11 would otherwise hand over as a null pointer.
  py::class_<PySegmenter>(m, "Segmenter",
                          "The compiled segmenter behind veldra.Segmenter "
                          "(use that one).")
      .def(py::init<const py::object&, const py::object&, const py::object&>(),
           py::arg("data") = py::none(), py::arg("stages") = py::none(),
           py::arg("user_dict") = py::none())
      .def("cut", [](const py::handle& self, const py::str& text) {
        return Loaded<PySegmenter>(self)->Cut(text);
      }, py::arg("text"))
      .def("tag", [](const py::handle& self, const py::str& text) {
        return Loaded<PySegmenter>(self)->Tag(text);
      }, py::arg("text"))
      .def("cut_many", [](const py::handle& self, const py::handle& texts) {
        return Loaded<PySegmenter>(self)->CutMany(texts);
      }, py::arg("texts"))
      .def("is_stop_word", [](const py::handle& self, const py::str& word) {
        return Loaded<PySegmenter>(self)->IsStopWord(word);
      }, py::arg("word"))
      .def("missing_model_files", [](const py::handle& self) {
        return Loaded<PySegmenter>(self)->MissingModelFiles();
      })
      .def("learn_words",
           [](const py::handle& self, const py::handle& texts,
              const py::object& wordList) {
             return Loaded<PySegmenter>(self)->LearnWords(texts, wordList);
           },
           py::arg("texts"), py::arg("word_list") = py::none())
      .def_property_readonly("data", [](const py::handle& self) {
        return Loaded<PySegmenter>(self)->data();
      })
      .def_property_readonly("stages", [](const py::handle& self) {
        return Loaded<PySegmenter>(self)->stages();
      });

  m.def("find_data", [](const py::object& data) {
    const DataDirChoice choice =
        FindData(data.is_none() ? std::string() : PathBytes(data, "data"));
    return py::make_tuple(
        py::module_::import("os").attr("fsdecode")(py::bytes(choice.dir)),
        data.is_none() ? PythonSource(choice.source)
                       : std::string("given as data="));
  }, py::arg("data") = py::none());
  m.def("find_data_for_command_line", [](const std::string& flag) {
    const DataDirChoice choice = FindData(flag);
    return std::make_pair(choice.dir, choice.source);
  }, py::arg("flag") = "",
        "The data folder and how it was chosen, in the command line's words "
        "(`flag` standing for --data).");
  m.attr("__version__") = VELDRA_VERSION;
  m.attr("COMMAND_LINE_STAGES") = static_cast<int>(kCommandLineStages);
  m.attr("ALL_STAGES") = static_cast<int>(kAllStages);

  py::class_<PyScan>(m, "WorkDirScan")
      .def_property_readonly("work_dir", [](const PyScan& s) {
        return py::bytes(s.scan.workDir);
      })
      .def_property_readonly("output_dir", [](const PyScan& s) {
        return py::bytes(s.scan.outputDir);
      })
      .def_property_readonly("class_count",
                             [](const PyScan& s) { return s.scan.classCount; })
      .def_property_readonly("doc_total",
                             [](const PyScan& s) { return s.scan.docTotal; })
      .def_property_readonly("status",
                             [](const PyScan& s) { return s.scan.status; });
  m.def("scan_work_dir", &ScanRun, py::arg("work_dir"));
  m.def("discovered_words_path", &WordListPath, py::arg("scan"));
  m.def("plan_run", &PlanRun, py::arg("scan"), py::arg("detect"),
        py::arg("encoding"), py::arg("utf8_when_all_utf8"));
  m.def("check_user_dicts", &CheckUserDicts, py::arg("paths"),
        py::arg("encoding"), py::arg("data"));
  py::class_<PyDocumentProcessor>(m, "DocumentProcessor")
      .def(py::init<const py::object&, int, const py::object&,
                    const std::string&>(),
           py::arg("data"), py::arg("stages"), py::arg("user_dicts"),
           py::arg("user_dict_encoding"))
      .def("missing_model_files", [](const py::handle& self) {
        return Loaded<PyDocumentProcessor>(self)->MissingModelFiles();
      })
      .def("process",
           [](const py::handle& self,
              const std::vector<std::tuple<std::string, std::string,
                                           std::string>>& jobs,
              bool removeStopWords, bool tags, bool detect,
              const std::string& encoding) {
             return Loaded<PyDocumentProcessor>(self)->Process(
                 jobs, removeStopWords, tags, detect, encoding);
           },
           py::arg("jobs"), py::arg("remove_stop_words"), py::arg("tags"),
           py::arg("detect"), py::arg("encoding"))
      .def("gather",
           [](const py::handle& self,
              const std::vector<std::tuple<std::string, std::string,
                                           std::string>>& jobs,
              bool detect, const std::string& encoding) {
             return Loaded<PyDocumentProcessor>(self)->Gather(jobs, detect,
                                                              encoding);
           },
           py::arg("jobs"), py::arg("detect"), py::arg("encoding"))
      .def_property_readonly("data", [](const py::handle& self) {
        return Loaded<PyDocumentProcessor>(self)->data();
      });
  py::class_<PyCandidateTable>(m, "CandidateTable")
      .def(py::init<>())
      .def("add_document", &PyCandidateTable::AddDocument,
           py::arg("candidates"))
      .def("select_and_write", &PyCandidateTable::SelectAndWrite,
           py::arg("data"), py::arg("stages"), py::arg("user_dicts"),
           py::arg("user_dict_encoding"), py::arg("list_path"),
           py::arg("list_encoding"))
      .def_property_readonly("size", &PyCandidateTable::size)
      .def_property_readonly("documents", &PyCandidateTable::documents);
  m.attr("DISCOVERED_WORDS_FILE") = kDiscoveredWordsFile;
  m.def("write_summary", &WriteSummary, py::arg("summary_path"),
        py::arg("count_line"), py::arg("lines"));
}

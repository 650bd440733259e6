// The Python module `veldra._veldra`: the segmenter for Python programs
// (Segmenter) and the pieces of a batch run that the distributed driver
// (veldra/dask.py) drives, so that it follows the batch's own layout rules
// instead of repeating them.
//
// Text crosses the edge as UTF-8 `str`; inside it is GBK as everywhere in
// the engine. Errors a caller can cause become FileNotFoundError or
// ValueError naming the file and the cause.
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
#include "app/batch_layout.h"
#include "app/data_dir.h"
#include "app/file_io.h"
#include "app/line_segmenter.h"
#include "app/segmenter_pool.h"
#include "app/stages.h"
#include "app/user_dict_files.h"
#include "engine/facade/render_tag.h"
#include "engine/text/encoding.h"

namespace py = pybind11;

namespace veldra {
namespace {

// Raised as FileNotFoundError.
class MissingFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The installed data: share/veldra in the nearest folder above this
// module that has it (<prefix>/lib/python3/dist-packages/veldra/ lies four
// levels below <prefix>); empty when there is none.
std::string ModuleDataDir() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ModuleDataDir), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  std::error_code ec;
  std::filesystem::path dir =
      std::filesystem::absolute(info.dli_fname, ec).parent_path();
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

uint16_t CheckedStages(const py::object& stages) {
  if (stages.is_none()) return kCommandLineStages;
  const long value = stages.cast<long>();
  if (value < 0 || value > 31) {
    throw std::invalid_argument(
        "stages must be a mask of 1 (tagging), 2 (place names), 4 (person "
        "names), 8 (transliterated names) and 16 (unknown ordinary words), "
        "0 to 31, not " + std::to_string(value));
  }
  return static_cast<uint16_t>(value);
}

// None, one path or a list of paths.
std::vector<std::string> PathList(const py::object& value) {
  std::vector<std::string> paths;
  if (value.is_none()) return paths;
  auto fspath = py::module_::import("os").attr("fspath");
  if (py::isinstance<py::str>(value) || py::hasattr(value, "__fspath__")) {
    paths.push_back(py::str(fspath(value)).cast<std::string>());
    return paths;
  }
  for (const py::handle item : value) {
    paths.push_back(py::str(fspath(item)).cast<std::string>());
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
      data.is_none() ? std::string()
                     : py::str(py::module_::import("os").attr("fspath")(data))
                           .cast<std::string>();
  const DataDirChoice dir = FindData(flag);
  if (!IsDirectory(dir.dir)) {
    // The folder's source as a Python caller knows it.
    const std::string source =
        data.is_none() ? dir.source : std::string("given as data=");
    throw MissingFileError("data folder " + dir.dir + " (" + source +
                           "): no such directory");
  }
  const std::vector<std::string> dictPaths = PathList(userDicts);
  for (const std::string& path : dictPaths) {
    if (!IsRegularFile(path) && !IsDirectory(path)) {
      throw MissingFileError("user dictionary " + path + ": no such file");
    }
  }
  std::string error;
  std::vector<DictWord> words;
  if (!dictPaths.empty()) {
    std::vector<int> tags;
    if (!ReadDataTags(dir.dir, &tags, &error)) {
      throw std::invalid_argument("cannot load the data folder " + dir.dir +
                                  ": " + error);
    }
    std::vector<std::string> messages;
    if (!ReadUserDictionaries(dictPaths, userDictEncoding, tags, &words,
                              &messages)) {
      std::string all;
      for (const std::string& m : messages) all += (all.empty() ? "" : "\n") + m;
      throw std::invalid_argument(all);
    }
  }
  bool loaded;
  {
    py::gil_scoped_release release;
    loaded = pool->Load(dir.dir, stages, words, &error);
  }
  if (!loaded) {
    for (const char* file : {"coreDict.dct", "lexical.ctx", "BigramDict.dct",
                             "stopwords.txt"}) {
      if (!IsRegularFile(dir.dir + "/" + file)) {
        throw MissingFileError("cannot load the data folder " + dir.dir +
                               ": " + error);
      }
    }
    throw std::invalid_argument("cannot load the data folder " + dir.dir +
                                ": " + error);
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

class PySegmenter {
 public:
  PySegmenter(const py::object& data, const py::object& stages,
              const py::object& userDict) {
    stages_ = CheckedStages(stages);
    dataDir_ = LoadPool(&pool_, data, stages_, userDict, TextEncoding::Utf8);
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

  std::vector<std::vector<std::string>> CutMany(const py::iterable& texts) {
    std::vector<std::string> inputs;
    for (const py::handle item : texts) {
      if (!py::isinstance<py::str>(item)) {
        throw py::type_error("cut_many takes strings, not " +
                             py::str(py::type::of(item)).cast<std::string>());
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

  const std::string& data() const { return dataDir_; }
  int stages() const { return stages_; }

 private:
  CSegmenterPool pool_;
  std::string dataDir_;
  uint16_t stages_ = 0;
};

// ---- The batch run's layout and per-document work, for veldra.dask ----

TextEncoding EncodingNamed(const std::string& name) {
  TextEncoding encoding;
  if (!ParseTextEncoding(name, &encoding)) {
    throw std::invalid_argument("unknown encoding '" + name +
                                "' (gbk or utf-8)");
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
    if (error.find("no such directory") != std::string::npos) {
      throw MissingFileError(error);
    }
    throw std::invalid_argument(error);
  }
  return result;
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
  if (!ReadDataTags(dataDir, &tags, &error)) throw MissingFileError(error);
  std::vector<DictWord> words;
  std::vector<std::string> messages;
  if (!ReadUserDictionaries(paths, EncodingNamed(encoding), tags, &words,
                            &messages)) {
    std::string all;
    for (const std::string& m : messages) all += (all.empty() ? "" : "\n") + m;
    throw std::invalid_argument(all);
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

  const std::string& data() const { return dataDir_; }

 private:
  CSegmenterPool pool_;
  std::string dataDir_;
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
  py::register_exception<MissingFileError>(m, "MissingFileError",
                                           PyExc_FileNotFoundError);

  py::class_<PySegmenter>(m, "Segmenter", R"doc(
Segmenter(data=None, stages=None, user_dict=None)

Loads the lexical data once: `data` is the data folder (default: found as
the `veldra` command line finds it: $VELDRA_DATA, ./data, the installed
data, the data the module was built with); `stages` the pipeline's stage
mask, 0 to 31 (default 31, as the command line); `user_dict` a user
dictionary file (UTF-8, one word a line: word [frequency [tag]]) or a list
of them. Raises FileNotFoundError for a missing data folder, data file or
user dictionary, ValueError for a damaged one (naming the file and line).

Every method takes and gives `str`. Text is cut line by line as
`veldra segment` cuts the lines of its input: the words hold every
non-blank character in order; characters that GBK cannot hold pass through
as words of their own.

Thread safety: one Segmenter may be used from any number of threads at
once. The loaded data is shared and only read; every call borrows a
segmenter of its own (made on first need, then reused), and the GIL is
released while it segments, so threads run in parallel.
)doc")
      .def(py::init<const py::object&, const py::object&, const py::object&>(),
           py::arg("data") = py::none(), py::arg("stages") = py::none(),
           py::arg("user_dict") = py::none())
      .def("cut", &PySegmenter::Cut, py::arg("text"),
           "The words of `text`, a list of str.")
      .def("tag", &PySegmenter::Tag, py::arg("text"),
           "The words of `text` with their part-of-speech tags as "
           "`veldra segment --tags` writes them: a list of (word, tag).")
      .def("cut_many", &PySegmenter::CutMany, py::arg("texts"),
           "cut() of every str of the iterable `texts`, as a list of lists; "
           "the GIL is released once for them all.")
      .def("is_stop_word", &PySegmenter::IsStopWord, py::arg("word"),
           "Whether `word` is in the data's stop-word list.")
      .def_property_readonly("data", &PySegmenter::data,
                             "The data folder loaded.")
      .def_property_readonly("stages", &PySegmenter::stages,
                             "The stage mask in use.");

  m.def("find_data", [](const std::string& flag) {
    const DataDirChoice choice = FindData(flag);
    return std::make_pair(choice.dir, choice.source);
  }, py::arg("flag") = "",
        "The data folder (folder, how it was chosen) as the command line "
        "finds it, `flag` standing for --data.");
  m.attr("COMMAND_LINE_STAGES") = static_cast<int>(kCommandLineStages);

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
  m.def("plan_run", &PlanRun, py::arg("scan"), py::arg("detect"),
        py::arg("encoding"), py::arg("utf8_when_all_utf8"));
  m.def("check_user_dicts", &CheckUserDicts, py::arg("paths"),
        py::arg("encoding"), py::arg("data"));
  py::class_<PyDocumentProcessor>(m, "DocumentProcessor")
      .def(py::init<const py::object&, int, const py::object&,
                    const std::string&>(),
           py::arg("data"), py::arg("stages"), py::arg("user_dicts"),
           py::arg("user_dict_encoding"))
      .def("missing_model_files", &PyDocumentProcessor::MissingModelFiles)
      .def("process", &PyDocumentProcessor::Process, py::arg("jobs"),
           py::arg("remove_stop_words"), py::arg("tags"), py::arg("detect"),
           py::arg("encoding"))
      .def_property_readonly("data", &PyDocumentProcessor::data);
  m.def("write_summary", &WriteSummary, py::arg("summary_path"),
        py::arg("count_line"), py::arg("lines"));
}

// Outputs that earlier batch runs left in the output root for documents or
// classes that are gone: a run rewrites the outputs of the documents it
// finds, and without this an output of a deleted document would stay beside
// them unnoticed. Only files of the shapes a run writes are considered:
// "*_cla.txt" regular files directly inside a sub-folder of the output
// root, and regular "*.txt" files directly inside the root that begin with
// a summary's count line (digits, CR LF). Nothing else is ever listed or
// removed.
//
// Thread-safety: stateless functions; safe on any thread.
#ifndef VELDRA_APP_STALE_OUTPUTS_H_
#define VELDRA_APP_STALE_OUTPUTS_H_

#include <set>
#include <string>
#include <vector>

namespace veldra {

// The outputs under `outputRoot` (ending with "/") that are not in
// `written` (the outputs and summaries of the run), sorted by path.
std::vector<std::string> FindStaleOutputs(const std::string& outputRoot,
                                          const std::set<std::string>& written);

// One warning listing `stale` (at most the first 20 paths, then how many
// more), and how to remove them.
std::string StaleOutputsWarning(const std::vector<std::string>& stale);

// Removes the `stale` files, then each folder of the output root that held
// some of them and is left empty, unless it is in `keptFolders` (the class
// output folders of the run). One message per file that could not be
// removed goes to *errors; returns the number removed.
unsigned RemoveStaleOutputs(const std::vector<std::string>& stale,
                            const std::set<std::string>& keptFolders,
                            std::vector<std::string>* errors);

}  // namespace veldra

#endif  // VELDRA_APP_STALE_OUTPUTS_H_

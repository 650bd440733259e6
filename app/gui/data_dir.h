// Where the dialog finds the lexical data for a run.
// Stateless; thread-safe.
#ifndef VELDRA_APP_GUI_DATA_DIR_H_
#define VELDRA_APP_GUI_DATA_DIR_H_

#include <string>

namespace veldra {

// The data folder is "data" below the start directory. A program started
// elsewhere (from a desktop menu, from the build tree) falls back to
// $VELDRA_DATA and then to the data folder of the source tree it was built
// from. A candidate is taken when it is an existing directory; what is in
// it is checked by the run itself, which names any missing file. When no
// candidate exists the start directory's "data" is returned, so the failure
// message names the place the data is looked for first.
std::string FindDataDir(const std::string& startDir);

}  // namespace veldra

#endif  // VELDRA_APP_GUI_DATA_DIR_H_

// Where the dialog finds the lexical data for a run.
// Reads the environment and the file system; safe on any thread as long as
// nobody changes the environment meanwhile.
#ifndef VELDRA_APP_GUI_DATA_DIR_H_
#define VELDRA_APP_GUI_DATA_DIR_H_

#include <string>

namespace veldra {

// The data folder is "data" below the start directory when it holds
// coreDict.dct. A program started elsewhere (from a desktop menu, from the
// build tree) falls back as the command line does: $VELDRA_DATA when set and
// not empty, else the data folder of the source tree it was built from.
// Whether the chosen folder holds every file is for the run to find out;
// its failure names the missing file.
std::string FindDataDir(const std::string& startDir);

}  // namespace veldra

#endif  // VELDRA_APP_GUI_DATA_DIR_H_

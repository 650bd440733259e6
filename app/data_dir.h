// Finding the data folder (coreDict.dct, BigramDict.dct, lexical.ctx, the
// role files and stopwords.txt) for the command line and the dialog.
//
// Thread-safety: reads the environment and the file system; safe on any
// thread as long as nobody changes the environment meanwhile.
#ifndef VELDRA_APP_DATA_DIR_H_
#define VELDRA_APP_DATA_DIR_H_

#include <string>

namespace veldra {

struct DataDirChoice {
  std::string dir;
  std::string source;  // how it was chosen, for --verbose
};

// The data folder: `flag` (the --data option) when not empty; else
// $VELDRA_DATA when set and not empty; else "data" below the current
// directory when it holds coreDict.dct; else the program's own data,
// share/veldra beside the program's bin folder (InstalledDataDir), also
// when it is missing, so that the error names the folder looked for.
// Nothing else: an installed program never falls back on the folder it was
// built from. `installedDir` stands for the own data of a program that is
// not `veldra` (the Python module's, found above the module).
DataDirChoice ResolveDataDir(const std::string& flag);
DataDirChoice ResolveDataDir(const std::string& flag,
                             const std::string& installedDir);

// share/veldra beside the folder of the running program (<prefix>/bin ->
// <prefix>/share/veldra), where `cmake --install` puts the data; empty when
// the program's path cannot be read. The build tree has the same layout:
// the build links share/veldra beside each program's folder to the source
// tree's data/.
std::string InstalledDataDir();

// The dialog's data folder: "data" below the start directory when it holds
// coreDict.dct (the program was started beside its data), else as
// ResolveDataDir without a flag, for a program started from a desktop menu
// or the build tree.
DataDirChoice ResolveStartDirData(const std::string& startDir);

}  // namespace veldra

#endif  // VELDRA_APP_DATA_DIR_H_

// veldra-gui: the dialog. Options:
//   --workdir DIR       scan DIR at start, as if chosen with "打开"
//   --screenshot FILE   render the dialog to a PNG file and exit
#include <QFile>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/gui/screenshot.h"
#include "app/gui/veldra_app.h"
#include "app/gui/veldra_dlg.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: veldra-gui [--workdir DIR] [--screenshot FILE]\n\n"
               "Shows the segmentation dialog. The data folder is ./data,\n"
               "else $VELDRA_DATA, else ../share/veldra from the program.\n"
               "  --workdir DIR      scan DIR at start\n"
               "  --screenshot FILE  write the dialog to FILE (PNG) and "
               "exit\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string workDir;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    const bool isWorkDir = std::strcmp(arg, "--workdir") == 0;
    const bool isShot = std::strcmp(arg, "--screenshot") == 0;
    if ((isWorkDir || isShot) && i + 1 < argc) {
      (isWorkDir ? workDir : screenshot) = argv[++i];
      continue;
    }
    // Qt's own options (-platform, -style ...) are left to QApplication.
    if (arg[0] == '-' && arg[1] == '-') {
      std::fprintf(stderr, "veldra-gui: unknown or incomplete option '%s'\n\n",
                   arg);
      PrintUsage(stderr);
      return 2;
    }
  }
  // A screenshot needs no display: render off screen unless told otherwise.
  if (!screenshot.empty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  veldra::CVeldraApp app(argc, argv);
  if (screenshot.empty()) {
    app.InitInstance(workDir);  // returns when the dialog is closed
    return 0;
  }

  veldra::CVeldraDlg dlg(app.m_strStartDir);
  if (!workDir.empty()) dlg.OpenWorkDir(workDir);
  std::string error;
  if (!veldra::SaveScreenshot(&dlg, QFile::decodeName(screenshot.c_str()),
                              &error)) {
    std::fprintf(stderr, "veldra-gui: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

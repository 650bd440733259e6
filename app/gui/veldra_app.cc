/*
 * Sets up the application's identity and runs the main dialog, handing it the start directory
 * recorded in the constructor.
 */
#include "app/gui/veldra_app.h"

#include <QDir>
#include <QFile>

#include "app/gui/app_icon.h"
#include "app/gui/veldra_dlg.h"

namespace veldra {

CVeldraApp::CVeldraApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Taken before anything else can change the current directory.
  m_strStartDir = QFile::encodeName(QDir::currentPath()).toStdString();
  setApplicationName(QStringLiteral("Veldra"));
  setApplicationVersion(QStringLiteral("1.0"));
  setWindowIcon(MakeAppIcon());
}

CVeldraApp::~CVeldraApp() = default;

bool CVeldraApp::InitInstance(const std::string& workDir) {
  CVeldraDlg dlg(m_strStartDir);
  if (!workDir.empty()) dlg.OpenWorkDir(workDir);
  // Runs its own event loop and blocks until the dialog closes, so dlg can live on the stack.
  dlg.exec();
  return false;
}

}  // namespace veldra

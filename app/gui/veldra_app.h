// CVeldraApp: the application object. It records the directory the program
// was started in (the data folder is found below it) and shows the main
// dialog until the user closes it. One per process, GUI thread only.
#ifndef VELDRA_APP_GUI_VELDRA_APP_H_
#define VELDRA_APP_GUI_VELDRA_APP_H_

#include <QApplication>
#include <string>

namespace veldra {

class CVeldraApp : public QApplication {
  Q_OBJECT

 public:
  // Records the current directory as the start directory.
  CVeldraApp(int& argc, char** argv);
  ~CVeldraApp() override;

  // Shows the main dialog (after scanning `workDir` when it is not empty)
  // and returns when it is closed. Returns false: the program then ends.
  bool InitInstance(const std::string& workDir = std::string());

  std::string m_strStartDir;  // file-system bytes, no trailing "/"
};

}  // namespace veldra

#endif  // VELDRA_APP_GUI_VELDRA_APP_H_

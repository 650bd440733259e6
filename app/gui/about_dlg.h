// CAboutDlg: the About box ("关于 Veldra"): the application icon, the
// version line, one line on what the program does, and "确定".
// GUI thread only.
#ifndef VELDRA_APP_GUI_ABOUT_DLG_H_
#define VELDRA_APP_GUI_ABOUT_DLG_H_

#include <QDialog>

namespace veldra {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;
};

}  // namespace veldra

#endif  // VELDRA_APP_GUI_ABOUT_DLG_H_

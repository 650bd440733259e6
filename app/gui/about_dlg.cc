/*
 * Builds the About box in its constructor: the widgets are children of the dialog, so Qt deletes
 * them with it, and the button closes it through accept.
 */
#include "app/gui/about_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/gui/app_icon.h"

namespace veldra {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  setWindowTitle(QStringLiteral("关于 Veldra"));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("aboutIcon"));
  icon->setPixmap(MakeAppIcon().pixmap(32, 32));
  auto* version = new QLabel(QStringLiteral("Veldra 1.0 版"), this);
  version->setObjectName(QStringLiteral("aboutVersion"));
  auto* blurb =
      new QLabel(QStringLiteral("基于词典与二元统计的中文分词批处理工具"), this);
  blurb->setObjectName(QStringLiteral("aboutBlurb"));
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("aboutOk"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QGridLayout(this);
  layout->setHorizontalSpacing(16);
  // The icon spans both rows, so the version and the blurb stand one above the other beside it.
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(version, 0, 1);
  layout->addWidget(blurb, 1, 1);
  layout->addWidget(ok, 0, 2, Qt::AlignTop);
  // The dialog takes its size from the layout's hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace veldra

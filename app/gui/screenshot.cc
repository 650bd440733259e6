/*
 * Grabs a window's contents as a pixmap and saves them as PNG.
 */
#include "app/gui/screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

namespace veldra {

bool SaveScreenshot(QWidget* window, const QString& file, std::string* error) {
  if (!window->isVisible()) window->show();
  // Lets pending show and layout events run before the grab.
  QCoreApplication::processEvents();
  const QPixmap pixmap = window->grab();
  if (pixmap.isNull()) {
    *error = "cannot render the window";
    return false;
  }
  if (!pixmap.save(file, "PNG")) {
    *error = file.toStdString() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace veldra

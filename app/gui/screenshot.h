// Rendering a window to a PNG file, for the documentation's screenshot.
// GUI thread only.
#ifndef VELDRA_APP_GUI_SCREENSHOT_H_
#define VELDRA_APP_GUI_SCREENSHOT_H_

#include <QString>
#include <string>

class QWidget;

namespace veldra {

// Shows `window` if it is hidden, lets it lay itself out and paints it into
// `file` (PNG). False with *error naming the file when it cannot be written.
bool SaveScreenshot(QWidget* window, const QString& file, std::string* error);

}  // namespace veldra

#endif  // VELDRA_APP_GUI_SCREENSHOT_H_

// The application icon: the character 分 on a blue tile, drawn at run time so
// the program carries no image files. Call on the GUI thread only.
#ifndef VELDRA_APP_GUI_APP_ICON_H_
#define VELDRA_APP_GUI_APP_ICON_H_

#include <QIcon>

namespace veldra {

QIcon MakeAppIcon();

}  // namespace veldra

#endif  // VELDRA_APP_GUI_APP_ICON_H_

#pragma once
// The program icon: a small tube sheet (shell circle with tube holes), painted in
// code at 32 x 32 and 16 x 16 pixels.

#include <QIcon>
#include <QPixmap>

namespace second::app {

QPixmap paintTubeSheetIcon(int size);  // size 32 or 16
QIcon programIcon();                   // both sizes

}  // namespace second::app

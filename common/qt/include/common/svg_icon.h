#pragma once
// Program icons drawn as SVG: rendered to square pictures of any size, for the
// window icon and for the icon theme's PNG sizes.

#include <initializer_list>

#include <QIcon>
#include <QImage>
#include <QString>

namespace common {

// The SVG file (or Qt resource) rendered into a transparent size x size picture;
// a null image when the file cannot be read or is no SVG.
QImage renderSvgIcon(const QString& path, int size);

// The picture at each of `sizes`, for window title bars and task bars.
QIcon svgIcon(const QString& path, std::initializer_list<int> sizes = {16, 32, 48, 256});

}  // namespace common

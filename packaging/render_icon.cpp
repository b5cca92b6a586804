// render_icon SVG SIZE PNG: one program icon at one size for the icon theme,
// run while the package is built.
#include <cstdio>
#include <cstdlib>

#include "common/svg_icon.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("Usage: render_icon SVG SIZE PNG\n", stderr);
        return 2;
    }
    // Shapes only, no text: the picture needs no application object and no display.
    const int size = std::atoi(argv[2]);
    const QImage image = common::renderSvgIcon(QString::fromLocal8Bit(argv[1]), size);
    if (image.isNull()) {
        std::fprintf(stderr, "render_icon: %s is no readable SVG, or %s no size\n", argv[1], argv[2]);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

#pragma once
// Where a program's windows open: the main window in the middle of the screen it
// opens on, frame and title bar included; a window it opens, over the main one.

class QWidget;

namespace common {

// Moves `window` (a top-level widget whose size is final) so that its frame is
// centred on the available area of its screen. A window larger than that area
// keeps its top-left corner, and so its title bar, on the screen. A window
// manager tells the frame's size only once the window is mapped: until then the
// frame is taken as the window itself, and the window is centred once more
// when the real frame is known, before the person at the screen can move it.
void centreOnScreen(QWidget& window);

// Moves `window` (a top-level widget whose size is final, before it is first shown)
// so that its frame is centred on `parent`'s frame, and kept on the available area
// of the parent's screen: a window of the program opens by the window it belongs
// to, not at the screen's corner.
void centreOnParent(QWidget& window, const QWidget& parent);

}  // namespace common

#include "common/window_placement.h"

#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace common {
namespace {

// How long after the window shows, and how often, the frame's size is looked at
// again. A window manager adds its decoration within a few event-loop turns.
constexpr int kFrameCheckIntervalMs = 40;
constexpr int kFrameChecks = 12;

QMargins frameMargins(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

// The frame's top-left corner that centres a frame of `frame` size on `area`.
QPoint centredCorner(const QSize& frame, const QRect& area)
{
    QPoint corner = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame, area).topLeft();
    corner.setX(std::max(corner.x(), area.left()));
    corner.setY(std::max(corner.y(), area.top()));
    return corner;
}

void placeOnce(QWidget& window, const QMargins& frame)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QSize frameSize = window.size().grownBy(frame);
    // For a top-level widget move() places the frame's corner.
    window.move(centredCorner(frameSize, screen->availableGeometry()));
}

// Re-centres the window while its frame's size is still being settled by the
// window manager, and then removes itself.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget& window) : QObject(&window), window_(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show && !started_) {
            started_ = true;
            check();
        }
        return false;
    }

private:
    void check()
    {
        if (!window_)
            return;
        const QMargins frame = frameMargins(*window_);
        if (frame != placedWith_) {
            placedWith_ = frame;
            placeOnce(*window_, frame);
        }
        if (++checks_ < kFrameChecks)
            QTimer::singleShot(kFrameCheckIntervalMs, this, [this] { check(); });
        else
            deleteLater();
    }

    QPointer<QWidget> window_;
    QMargins placedWith_;
    int checks_ = 0;
    bool started_ = false;
};

}  // namespace

void centreOnScreen(QWidget& window)
{
    if (QLayout* layout = window.layout())
        layout->activate();  // a fixed-size layout gives the window its final size
    placeOnce(window, frameMargins(window));
    new FrameWatcher(window);
}

void centreOnParent(QWidget& window, const QWidget& parent)
{
    // Until it is shown the window's frame is unknown: taken as the parent's.
    const QRect parentFrame = parent.frameGeometry();
    const QMargins frame = frameMargins(parent);
    const QSize frameSize = window.size().grownBy(frame);
    QPoint corner = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize, parentFrame).topLeft();
    if (const QScreen* screen = parent.screen()) {
        const QRect area = screen->availableGeometry();
        corner.setX(std::min(corner.x(), area.right() + 1 - frameSize.width()));
        corner.setY(std::min(corner.y(), area.bottom() + 1 - frameSize.height()));
        corner.setX(std::max(corner.x(), area.left()));
        corner.setY(std::max(corner.y(), area.top()));
    }
    window.move(corner);
}

}  // namespace common

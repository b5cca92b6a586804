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
    explicit FrameWatcher(QWidget& window) : QObject(&window), m_window(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_started) {
            m_started = true;
            check();
        }
        return false;
    }

private:
    void check()
    {
        if (!m_window)
            return;
        const QMargins frame = frameMargins(*m_window);
        if (frame != m_placedWith) {
            m_placedWith = frame;
            placeOnce(*m_window, frame);
        }
        if (++m_checks < kFrameChecks)
            QTimer::singleShot(kFrameCheckIntervalMs, this, [this] { check(); });
        else
            deleteLater();
    }

    QPointer<QWidget> m_window;
    QMargins m_placedWith;
    int m_checks = 0;
    bool m_started = false;
};

}  // namespace

void centreOnScreen(QWidget& window)
{
    if (QLayout* layout = window.layout())
        layout->activate();  // a fixed-size layout gives the window its final size
    placeOnce(window, frameMargins(window));
    new FrameWatcher(window);
}

}  // namespace common

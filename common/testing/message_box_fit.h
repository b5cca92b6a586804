#pragma once
// Whether a shown message box shows its whole text: the label's text, laid out as
// the label lays it out (wrapped or not), must lie within the label. Header only:
// the window tests of both programs use it.

#include <climits>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace testing_support {

// Empty when the text fits; otherwise what sticks out, for the failure message.
inline QString messageBoxClipping(const QMessageBox& box)
{
    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return QStringLiteral("the box has no text label");
    // The label's own measure of its text: unwrapped, its size hint; wrapped, the
    // height it needs at its width, and no word wider than that width.
    const QRect room = label->contentsRect();
    QSize needed = label->sizeHint();
    if (label->wordWrap()) {
        const QRect words = label->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), INT_MAX), int(label->alignment()) | Qt::TextWordWrap, label->text());
        needed = QSize(words.width(), label->heightForWidth(label->width()));
    }
    if (needed.width() <= label->width() && needed.height() <= label->height() && label->isVisible() &&
        box.rect().contains(label->geometry()))
        return {};
    return QStringLiteral("text needs %1x%2 px, label has %3x%4 (wrap %5) in a box of %6x%7")
        .arg(needed.width())
        .arg(needed.height())
        .arg(label->width())
        .arg(label->height())
        .arg(label->wordWrap())
        .arg(box.width())
        .arg(box.height());
}

}  // namespace testing_support

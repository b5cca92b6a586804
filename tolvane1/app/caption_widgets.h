#pragma once
// Two small controls for captions that the stock widgets cannot lay out the
// way the layout table asks.

#include <QLabel>
#include <QPushButton>

namespace tolvane1::app {

// A label narrower than two characters of its font: its caption reads from
// top to bottom, one character per line. Each character gets a cell of
// height() / length, so the whole caption fits whatever the font's line height.
// text() stays the caption.
class StackedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button whose caption wraps at its blanks (and between Chinese
// characters, where it must) onto as many lines as the width needs, centred,
// at a line pitch of max(line spacing, 1.2 × pixel size): the Ming face's own
// line spacing is smaller than its glyphs. text() stays the full caption.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The caption split into the lines that paintEvent draws.
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect captionRect() const;
};

}  // namespace tolvane1::app

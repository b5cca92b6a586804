#pragma once
// ExchangerDialog: the one window of second.
//
// How data flows: the constructor builds every control from the layout table in
// dialog_layout.cpp (creation order = Tab order) and runs the start-up steps. A click
// on "计算" gathers the texts of all edit fields, the mode item of the list and the
// checked arrangement, calls second::calculate once, and applies the outcome: the field
// writes in their order, the tube-sheet drawing (kept, and painted in the top-right
// corner by paintEvent until the next design calculation replaces it) and, when no
// search point qualified, the message through the message sink. Tab pages and the
// two mode buttons only show, hide, lock and unlock fields. No number is formed here.

#include "second/calculation.h"

#include <QDialog>
#include <QIcon>
#include <QPushButton>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace second_app {

// A push button whose caption uses the whole face, as the narrow caption and unit
// buttons need; it never becomes a default button.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class ExchangerDialog : public QDialog {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const QString&)>;

    explicit ExchangerDialog(QWidget* parent = nullptr);

    // Where the no-solution message goes; by default a message box.
    void setMessageSink(MessageSink sink);

    QWidget* control(int id) const;  // numbered control, nullptr if none
    QLineEdit* field(int id) const;  // edit field, nullptr if none
    QMenu* systemMenu() const { return m_systemMenu; }
    const std::optional<std::vector<second::DrawPrimitive>>& drawing() const { return m_drawing; }

    // What the next click of "计算" will read.
    second::FieldTexts fieldTexts() const;
    second::Mode selectedMode() const;
    second::Arrangement selectedArrangement() const;

public slots:
    void calculate();  // 1027 "计算"
    void showAbout();  // About entry of the context menu

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void startUp();
    void selectPage(int page);
    void setLocks(std::span<const int> lock, std::span<const int> unlock);
    void setVisibleIds(std::span<const int> ids, bool visible);

    QIcon m_icon;  // program icon, loaded at construction
    std::map<int, QWidget*> m_controls;
    std::map<int, QLineEdit*> m_fields;
    QButtonGroup* m_arrangement = nullptr;
    QComboBox* m_mode = nullptr;
    QTabWidget* m_tabs = nullptr;
    QMenu* m_systemMenu = nullptr;
    MessageSink m_messageSink;
    std::optional<std::vector<second::DrawPrimitive>> m_drawing;
};

}  // namespace second_app

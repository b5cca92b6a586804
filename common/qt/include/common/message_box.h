#pragma once
// Message boxes of both windows: the whole text shown, wrapped where it is
// long, in a box at least as wide as its title needs; and the question asked
// before unsaved inputs would be lost.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace common {

// Prepares a box built by the caller: plain text (a path with '<' stays as
// typed), and room for the title kept beside the text instead of taken from it,
// so that the box still sizes its label to the text and wraps a long one.
void fitMessageBox(QMessageBox &box);

// Shows a modal box with an OK button, prepared by fitMessageBox.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon,
                    const QString &title, const QString &text);

// The answer to "save the changes first?": 保存, 不保存 or 取消 (also Esc and
// the box's close button).
enum class UnsavedChoice { Save, Discard, Cancel };

// Asks it in a modal box titled `title`; `what` names the case ("未命名" or its
// file name).
UnsavedChoice askUnsavedChanges(QWidget *parent, const QString &title,
                                const QString &what);

} // namespace common

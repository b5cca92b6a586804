#pragma once
// Message boxes of both windows: the whole text shown, wrapped where it is long,
// in a box at least as wide as its title needs; and the question asked before
// unsaved inputs would be lost.

#include <functional>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace common {

// Prepares a box built by the caller: plain text (a path with '<' stays as
// typed), and room for the title kept beside the text instead of taken from it,
// so that the box still sizes its label to the text and wraps a long one.
void fitMessageBox(QMessageBox& box);

// Shows a modal box with an OK button, prepared by fitMessageBox.
void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// The answer to "save the changes first?": 保存, 不保存 or 取消 (also Esc and the
// box's close button).
enum class UnsavedChoice { Save, Discard, Cancel };

// Asks it in a modal box titled `title`; `what` names the case ("未命名" or its
// file name).
UnsavedChoice askUnsavedChanges(QWidget* parent, const QString& title, const QString& what);

// What a window asks before unsaved changes would be lost; `what` names the case.
using UnsavedQuestion = std::function<UnsavedChoice(const QString& what)>;

// The answer to "the inputs changed since the calculation shown: recalculate
// before the record is exported?": 重新计算后导出 (the default), 导出上一次的计算 or
// 取消 (also Esc and the box's close button).
enum class StaleExportChoice { Recalculate, Earlier, Cancel };

// Asks it in a modal box titled `title`; `computedAt` is the local time of the
// calculation shown ("2026-12-16 14:05").
StaleExportChoice askStaleExport(QWidget* parent, const QString& title, const QString& computedAt);

// The title of a window that holds a case: the program's caption alone for a new,
// untouched window; otherwise the case's file name ("未命名" before it has one), " *"
// while changes are unsaved, " - " and the caption.
// An example opened (`example`, its file name) and not yet saved under a name of
// the user's is named as such: "示例：NAME".
QString caseWindowTitle(const QString& caption, const QString& casePath, bool unsaved, const QString& example = {});

// Settles a window's unsaved changes before they would be lost (opening another
// case, closing): true when the window may go on — nothing unsaved, saved, or not
// to be saved. `casePath` names the case in the question ("未命名" when empty);
// `save` saves it as 保存 does and `unsaved` tells whether changes are still unsaved
// afterwards (no name given, or a failure shown: the window stays). Without a
// question the changes are dropped.
bool settleUnsavedChanges(const QString& casePath, const UnsavedQuestion& ask, const std::function<bool()>& unsaved,
                          const std::function<void()>& save);

}  // namespace common

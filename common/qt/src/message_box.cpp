#include "common/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace common {

namespace {

// Room beside the title for the window's icon and its buttons.
constexpr int kTitleBarExtraPx = 120;

}  // namespace

void fitMessageBox(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The box sizes itself from its layout's minimum width: one unwrapped line
    // when the text is short, a wrapped label when it is long. A minimum width
    // forced on the label itself would replace the text's own width and leave
    // the line unwrapped and cut at the right; an empty row of the title's width
    // keeps the box wide enough without touching the label.
    const int titleWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth + kTitleBarExtraPx, 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    fitMessageBox(box);
    box.exec();
}

UnsavedChoice askUnsavedChanges(QWidget* parent, const QString& title, const QString& what)
{
    QMessageBox box(QMessageBox::Warning, title, QStringLiteral("算例“%1”的输入已更改，是否先保存？").arg(what),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("unsavedChangesBox"));
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    fitMessageBox(box);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedChoice::Save;
    if (box.clickedButton() == discard)
        return UnsavedChoice::Discard;
    return UnsavedChoice::Cancel;
}

StaleExportChoice askStaleExport(QWidget* parent, const QString& title, const QString& computedAt)
{
    QMessageBox box(QMessageBox::Question, title,
                    QStringLiteral("输入在 %1 的计算之后已更改，窗口中的结果不是当前输入的结果。\n"
                                   "可以按当前输入重新计算后导出，或导出上一次的计算（计算书中注明输入已更改）。")
                        .arg(computedAt),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("staleExportBox"));
    QPushButton* recalculate = box.addButton(QStringLiteral("重新计算后导出"), QMessageBox::AcceptRole);
    QPushButton* earlier = box.addButton(QStringLiteral("导出上一次的计算"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(recalculate);
    box.setEscapeButton(cancel);
    fitMessageBox(box);
    box.exec();
    if (box.clickedButton() == recalculate)
        return StaleExportChoice::Recalculate;
    if (box.clickedButton() == earlier)
        return StaleExportChoice::Earlier;
    return StaleExportChoice::Cancel;
}

QString caseWindowTitle(const QString& caption, const QString& casePath, bool unsaved, const QString& example)
{
    if (casePath.isEmpty() && example.isEmpty() && !unsaved)
        return caption;
    const QString name = !casePath.isEmpty()  ? QFileInfo(casePath).fileName()
                         : !example.isEmpty() ? QStringLiteral("示例：") + example
                                              : QStringLiteral("未命名");
    return name + (unsaved ? QStringLiteral(" *") : QString()) + QStringLiteral(" - ") + caption;
}

bool settleUnsavedChanges(const QString& casePath, const UnsavedQuestion& ask, const std::function<bool()>& unsaved,
                          const std::function<void()>& save)
{
    if (!unsaved())
        return true;
    const QString what = casePath.isEmpty() ? QStringLiteral("未命名") : QFileInfo(casePath).fileName();
    switch (ask ? ask(what) : UnsavedChoice::Discard) {
    case UnsavedChoice::Save: save(); return !unsaved();
    case UnsavedChoice::Discard: return true;
    case UnsavedChoice::Cancel: break;
    }
    return false;
}

}  // namespace common

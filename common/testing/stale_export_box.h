#pragma once
// The question both windows ask when 导出计算书 would write an earlier click's
// record: a test answers it as a user would and checks what it offered. Header
// only: the window tests of both programs use it.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace testing_support {

// What the question offered; nothing when no question came.
struct StaleExportQuestion {
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
};

// Once the event loop turns (inside the question's own loop when it is asked),
// notes the question's buttons and presses the one reading `answer`.
inline void answerStaleExportLater(QObject* context, const QString& answer, StaleExportQuestion& seen)
{
    QTimer::singleShot(0, context, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("staleExportBox"))
            return;
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        seen.defaultButton = box->defaultButton()->text();
        seen.escapeButton = box->escapeButton()->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer)
                b->click();
    });
}

// Empty when the question came as expected (none when `answer` is empty; else its
// three buttons, 重新计算后导出 the default and 取消 on Esc); otherwise what differed.
inline QString staleExportQuestionFault(const StaleExportQuestion& seen, const QString& answer)
{
    if (answer.isEmpty())
        return seen.buttons.isEmpty() ? QString() : QStringLiteral("a question came: ") + seen.buttons.join('/');
    QStringList buttons = seen.buttons;
    buttons.sort();
    if (buttons != QStringList{"取消", "导出上一次的计算", "重新计算后导出"})
        return QStringLiteral("buttons: ") + seen.buttons.join('/');
    if (seen.defaultButton != QStringLiteral("重新计算后导出"))
        return QStringLiteral("default button: ") + seen.defaultButton;
    if (seen.escapeButton != QStringLiteral("取消"))
        return QStringLiteral("Esc button: ") + seen.escapeButton;
    return {};
}

}  // namespace testing_support

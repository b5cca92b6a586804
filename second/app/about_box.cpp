/*
 * Builds a fixed-size dialog by placing each child widget at a rectangle that toPixels derives
 * from the layout constants, with no Qt layout manager involved.
 */
#include "about_box.h"

#include <QLabel>
#include <QPushButton>

#include "common/version.h"
#include "dialog_layout.h"
#include "program_icon.h"

namespace second::app {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kAboutCaption));
    setWindowIcon(programIcon());
    // Nothing would reposition the children on a resize, so the size is locked.
    setFixedSize(toPixels(kAboutSize).size());

    // The icon shows at its natural 32 x 32 size from the control's top-left corner.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(paintTubeSheetIcon(32));
    icon->setGeometry(QRect(toPixels(kAboutIcon).topLeft(), QSize(32, 32)));

    // arg() puts the version in place of the text's lowest-numbered % marker; like the other
    // children, the label is owned and deleted by the dialog.
    auto* version = new QLabel(QString::fromUtf8(kAboutVersionText).arg(QString::fromUtf8(common::kVersion)), this);
    version->setObjectName(QStringLiteral("versionText"));
    version->setGeometry(toPixels(kAboutVersion));

    auto* description = new QLabel(QString::fromUtf8(kAboutDescriptionText), this);
    description->setObjectName(QStringLiteral("descriptionText"));
    description->setGeometry(toPixels(kAboutDescription));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(toPixels(kAboutOk));
    ok->setDefault(true);
    // accept() hides the dialog with result Accepted.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace second::app

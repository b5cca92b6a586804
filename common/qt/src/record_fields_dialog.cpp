/*
 * Edits three record texts in a modal dialog, converting UTF-8 strings to QString on the way in
 * and back on the way out. askRecordFields runs it; OK goes through the accept override, which
 * closes the dialog only when each text is within the length limit, so the texts read back after
 * Accepted have passed that check. Cancel goes straight to reject and yields nullopt, whatever was
 * typed.
 */
#include "common/record_fields_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace common {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

RecordFieldsDialog::RecordFieldsDialog(const casefile::RecordFields& fields, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("recordFieldsDialog"));
    setWindowTitle(QStringLiteral("工程信息"));
    auto* layout = new QVBoxLayout(this);
    auto* note =
        new QLabel(QStringLiteral("填入计算书首页的标题栏；空着的一栏留作手写签名的横线。随算例一起保存。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    auto edit = [&](const char* name, const std::string& text) {
        auto* e = new QLineEdit(fromUtf8(text), this);
        e->setObjectName(QString::fromUtf8(name));
        // As wide as 28 letters M in the dialog's font, so the minimum follows the font size.
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);
        return e;
    };
    project_ = edit("project", fields.project);
    designer_ = edit("designer", fields.designer);
    checker_ = edit("checker", fields.checker);
    form->addRow(QStringLiteral("工程名称："), project_);
    form->addRow(QStringLiteral("设计："), designer_);
    form->addRow(QStringLiteral("校核："), checker_);
    layout->addLayout(form);
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("recordFieldsRefusal"));
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet(QStringLiteral("color: #a00000;"));
    // Takes no room in the layout until accept refuses a text and shows it.
    refusal_->hide();
    layout->addWidget(refusal_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this connection reaches the override below, with its length check,
    // although it names QDialog's.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// A text longer than the title block takes keeps the dialog open with a message
// naming it; the text stays as typed, to be shortened.
void RecordFieldsDialog::accept()
{
    const std::pair<QLineEdit*, const char*> edits[] = {
        {project_, "工程名称"}, {designer_, "设计"}, {checker_, "校核"}};
    for (const auto& [edit, label] : edits) {
        // Counts code points, not QString's UTF-16 units: a rare Chinese character outside the
        // basic plane is two units but counts as one here.
        const qsizetype n = edit->text().toUcs4().size();
        if (std::size_t(n) > casefile::kRecordFieldMaxCharacters) {
            refusal_->setText(QStringLiteral("%1一栏有 %2 个字符，最多 %3 个：请删短后再确定。")
                                  .arg(QString::fromUtf8(label))
                                  .arg(n)
                                  .arg(casefile::kRecordFieldMaxCharacters));
            refusal_->show();
            edit->setFocus();
            // Returning without calling QDialog::accept keeps the modal loop running; only the
            // first text over the limit is reported, in the order of the list.
            return;
        }
    }
    QDialog::accept();
}

casefile::RecordFields RecordFieldsDialog::fields() const
{
    return {utf8(project_->text()), utf8(designer_->text()), utf8(checker_->text())};
}

std::optional<casefile::RecordFields> askRecordFields(QWidget* parent, const casefile::RecordFields& fields)
{
    RecordFieldsDialog dialog(fields, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

}  // namespace common

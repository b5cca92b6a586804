#pragma once
// 工程信息: the small dialog in which both windows edit the record's title block
// (工程名称, 设计, 校核) that the case file keeps.

#include <optional>

#include <QDialog>

#include "common/case_file.h"

class QLabel;
class QLineEdit;

namespace common {

class RecordFieldsDialog : public QDialog {
    Q_OBJECT
public:
    RecordFieldsDialog(const casefile::RecordFields& fields, QWidget* parent = nullptr);
    casefile::RecordFields fields() const;
    void accept() override;

private:
    QLabel* refusal_;
    QLineEdit* project_;
    QLineEdit* designer_;
    QLineEdit* checker_;
};

// Shows the dialog modally; the edited texts, or nothing when it was cancelled.
std::optional<casefile::RecordFields> askRecordFields(QWidget* parent, const casefile::RecordFields& fields);

}  // namespace common

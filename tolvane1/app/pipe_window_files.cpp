// PipeWindow's files: case files, examples, the calculation record and its title
// block, unsaved changes and the title that tells them.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "common/file_reason.h"
#include "common/message_box.h"
#include "common/record_document.h"
#include "common/record_export.h"
#include "common/record_fields_dialog.h"
#include "common/save_file.h"
#include "common/whole_file.h"
#include "pipe_window.h"
#include "pipe_window_layout.h"
#include "sizing_dialog.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/record.h"

namespace tolvane1::app {

namespace {

// Qt texts go into the record's data as UTF-8 std::string, so Chinese file names keep all their
// characters.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

// The returned chooser keeps `parent` as a plain pointer, so it may be called only while that
// widget exists. A dialog given up yields an empty string, which is passed on unchanged.
PipeWindow::FileChooser PipeWindow::defaultFileChooser(QWidget* parent)
{
    return [parent](FileKind kind, const QString& suggested) {
        const QString cases = QStringLiteral("算例 (*.t1case);;所有文件 (*)");
        switch (kind) {
        case FileKind::OpenCase:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("打开算例"), suggested, cases);
        case FileKind::OpenExample:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("打开示例"), suggested, cases);
        case FileKind::SaveCase: {
            QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("保存算例"), suggested, cases);
            // The empty path is tested first, or a cancelled dialog would come back as a bare
            // suffix and look like a chosen file. QFileInfo::suffix() is the text after the last
            // dot: "pipe" becomes "pipe.t1case", while "pipe.v2" counts as having a suffix and
            // stays as typed.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += QString::fromUtf8(kCaseSuffix.data(), int(kCaseSuffix.size()));
            return path;
        }
        case FileKind::ExportRecord: {
            const QString pdf = QStringLiteral("PDF 文件 (*.pdf)");
            // Receives the filter selected when the dialog closed. It is compared with `pdf` as a
            // whole text, which is why the same string also builds the filter list; any other
            // value gives .html.
            QString filter;
            QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出计算书"), suggested,
                                                        QStringLiteral("HTML 网页 (*.html);;") + pdf, &filter);
            // A name without suffix takes the one of the chosen kind.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += filter == pdf ? QStringLiteral(".pdf") : QStringLiteral(".html");
            return path;
        }
        }
        return QString();
    };
}

// An empty chooser is allowed: the menu commands then get an empty path and behave as if the user
// had cancelled.
void PipeWindow::setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

void PipeWindow::setRecordFieldsEditor(RecordFieldsEditor editor) { recordFieldsEditor_ = std::move(editor); }

void PipeWindow::setUnsavedQuestion(UnsavedQuestion ask) { askUnsaved_ = std::move(ask); }

void PipeWindow::setExamplesFolder(const QString& folder) { examplesFolder_ = folder; }

// Compares the live widgets with the saved copies instead of keeping a flag, so typing a text back
// to its saved form makes the case unchanged again.
bool PipeWindow::hasUnsavedChanges() const
{
    if (recordFields_ != savedRecordFields_ || costs_ != savedCosts_)
        return true;
    const FieldTexts now = fieldTexts();
    // `f.text` is a pointer to a member of FieldTexts, so one loop covers every input. Texts are
    // compared, not numbers: "20" changed to "20.0" counts as a change.
    for (const InputFieldInfo& f : kInputFields)
        if (now.*(f.text) != savedInputs_.*(f.text))
            return true;
    return false;
}

// The title is worked out from the present state, so call this after the path, the example name
// and the saved copies have been set, not between them.
void PipeWindow::updateTitle()
{
    setWindowTitle(common::caseWindowTitle(QString::fromUtf8(kCaption), casePath_, hasUnsavedChanges(), exampleName_));
}

bool PipeWindow::settleUnsavedChanges()
{
    // saveCase() returns nothing, so whether the save succeeded can be told only by asking
    // hasUnsavedChanges() again; a failed or cancelled save leaves it true.
    return common::settleUnsavedChanges(
        casePath_, askUnsaved_, [this] { return hasUnsavedChanges(); }, [this] { saveCase(); });
}

void PipeWindow::closeEvent(QCloseEvent* event)
{
    // `busy_` comes first so that no question appears during a calculation. Ignoring the event is
    // what keeps the window open.
    if (busy_ || !settleUnsavedChanges()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Reads and parses completely before touching any member, so a failure leaves the present case,
// its path and its title as they were. It does not ask about unsaved changes; the menu commands
// settle those beforehand.
bool PipeWindow::openCase(const QString& path)
{
    // Read with a bound, a regular file only: a FIFO or a device is refused at once.
    const auto bytes = common::readFileBounded(QFile::encodeName(path).toStdString(), common::kMaxCaseFileBytes);
    if (!bytes) {
        showMessage(QStringLiteral("无法打开算例“%1”：%2").arg(path, common::fileReason(bytes.error().message)));
        return false;
    }
    const auto read = readCase(*bytes);
    if (!read) {
        // The fields stay as they were.
        showMessage(
            QStringLiteral("算例“%1”有误，未打开。\n%2")
                .arg(QFileInfo(path).fileName(), QString::fromStdString(common::casefile::describe(read.error()))));
        return false;
    }
    // The shown values and their saved copies are replaced together; leaving one pair out would
    // make a freshly opened case count as changed.
    setFieldTexts(read->fields);
    savedInputs_ = read->fields;
    recordFields_ = savedRecordFields_ = read->record;
    costs_ = savedCosts_ = read->cost;
    // The dialog exists only after its first use. One already created has to be given the new
    // case's costs.
    if (sizingDialog_)
        sizingDialog_->setCosts(costs_);
    casePath_ = path;
    exampleName_.clear();
    updateTitle();
    return true;
}

// The saved copies and the path move only after the file has been written, so after a failure the
// changes still count as unsaved and 保存 keeps its former target.
bool PipeWindow::saveCaseAs(const QString& path)
{
    const FieldTexts in = fieldTexts();
    const auto written = writeCase(Case{in, recordFields_, costs_});
    if (!written) {
        showMessage(QString::fromStdString(written.error().message));
        return false;
    }
    const std::string& content = *written;
    if (const auto saved = common::saveFile(path, QByteArrayView(content.data(), qsizetype(content.size()))); !saved) {
        showMessage(QStringLiteral("无法保存算例“%1”：%2").arg(path, common::fileReason(saved.error().message)));
        return false;
    }
    savedInputs_ = in;
    savedRecordFields_ = recordFields_;
    savedCosts_ = costs_;
    casePath_ = path;
    exampleName_.clear();
    updateTitle();
    return true;
}

void PipeWindow::setRecordFields(const common::casefile::RecordFields& fields)
{
    recordFields_ = fields;
    updateTitle();
}

void PipeWindow::editRecordFields()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // Without an editor set, the standard dialog is used, unlike the file chooser, whose absence
    // means cancelled.
    const auto edited =
        recordFieldsEditor_ ? recordFieldsEditor_(recordFields_) : common::askRecordFields(this, recordFields_);
    if (edited)
        setRecordFields(*edited);
}

void PipeWindow::openCaseFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    if (!settleUnsavedChanges())
        return;
    const QString path = fileChooser_ ? fileChooser_(FileKind::OpenCase, userFolder_.path()) : QString();
    userFolder_.chose(path);
    if (!path.isEmpty())
        openCase(path);
}

void PipeWindow::openExampleFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    if (!settleUnsavedChanges())
        return;
    // userFolder_ is not told of this choice, so browsing the examples does not affect where the
    // user's own dialogs start.
    const QString path = fileChooser_ ? fileChooser_(FileKind::OpenExample, examplesFolder_) : QString();
    if (path.isEmpty() || !openCase(path))
        return;
    // An example is a start, not the user's file: 保存 asks for a name of its own,
    // in the user's folder.
    casePath_.clear();
    // Has to follow openCase(), which sets the path and clears the example name.
    exampleName_ = QFileInfo(path).fileName();
    updateTitle();
}

void PipeWindow::saveCase()
{
    if (busy_)
        return;  // a shortcut during a calculation
    if (casePath_.isEmpty())
        saveCaseAsFromMenu();
    else
        saveCaseAs(casePath_);
}

void PipeWindow::saveCaseAsFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // Suggests the open case's own path, or else a file in the user's folder named after the
    // example; for a new window that name is empty.
    const QString path = fileChooser_ ? fileChooser_(FileKind::SaveCase,
                                                     casePath_.isEmpty() ? userFolder_.file(exampleName_) : casePath_)
                                      : QString();
    userFolder_.chose(path);
    if (!path.isEmpty())
        saveCaseAs(path);
}

std::string PipeWindow::recordHtml() const { return last_ ? common::record::renderHtml(recordDocument()) : ""; }

// Mixes two moments: inputs, outcome, details, profile and sizing come from the latest click,
// while the date, title block and case name are today's. A title block edited after the
// calculation therefore shows without recalculating.
common::record::Document PipeWindow::recordDocument() const
{
    if (!last_)
        return {};
    RecordData data;
    data.calculation = last_->calculation;
    data.inputs = last_->inputs;
    data.outcome = last_->outcome;
    data.details = last_->details;
    // Borrowed pointers: last_ keeps the ownership and must stay unchanged until the document is
    // built.
    data.profile = last_->profile.get();
    data.sizing = last_->sizingRequest.get();
    data.sizingResult = last_->sizingResult.get();
    data.date = common::record::localDateText();
    data.recordFields = recordFields_;
    if (!casePath_.isEmpty())
        data.caseName = utf8(QFileInfo(casePath_).fileName());
    else if (!exampleName_.isEmpty())
        data.caseName = utf8(QStringLiteral("示例：") + exampleName_);
    common::record::Document document = tolvane1::recordDocument(data);
    if (inputsChangedSinceClick())
        document.markEarlierCalculation(last_->computedAt);
    return document;
}

bool PipeWindow::exportRecord(const QString& path)
{
    if (!last_) {
        showMessage(QStringLiteral("还没有计算结果：请先计算，再导出计算书。"));
        return false;
    }
    // The document is built here, before the writing starts, so later edits do not reach it. The
    // callback holds its own copy of `path` because it runs after this function may have returned;
    // true means only that the export was started.
    recordExport_ = common::exportRecordInBackground(
        this, recordDocument(), path, [this, path](const common::Result<void>& written) {
            if (!written)
                showMessage(
                    QStringLiteral("无法写出计算书“%1”：%2").arg(path, common::fileReason(written.error().message)));
        });
    return true;
}

void PipeWindow::waitForRecordExport()
{
    // The finished future does not mean the outcome was delivered: the callback may still be
    // waiting as a posted event, which the next two calls let through.
    recordExport_.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void PipeWindow::exportRecordFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // Checked before any dialog, so the user is not asked for a file name in vain; exportRecord()
    // repeats the test for direct callers.
    if (!last_) {
        showMessage(QStringLiteral("还没有计算结果：请先计算，再导出计算书。"));
        return;
    }
    if (inputsChangedSinceClick()) {
        // The record would tell another calculation than the inputs shown: ask.
        const QString at =
            QString::fromStdString(common::record::momentText(last_->computedAt, common::record::localDateText()));
        switch (common::askStaleExport(this, QString::fromUtf8(kCaption), at)) {
        case common::StaleExportChoice::Cancel: return;
        case common::StaleExportChoice::Earlier: break;
        case common::StaleExportChoice::Recalculate:
            // The click's calculation on the inputs shown, as its button runs it; a
            // fault or a run without result is shown as after a click and its record
            // exported, a cancelled run exports nothing.
            if (last_->calculation == CalculationKind::CoolingPipe)
                calculateCoolingPipe();
            else
                calculateEqualTemperature();
            if (last_->outcome.fault && last_->outcome.fault->kind == FaultKind::Cancelled)
                return;
            // Both the earlier and the recalculated run go on to the file choice; the earlier
            // one's record gets its mark in recordDocument().
            break;
        }
    }
    const QString path = fileChooser_ ? fileChooser_(FileKind::ExportRecord, userFolder_.path()) : QString();
    userFolder_.chose(path);
    if (!path.isEmpty())
        exportRecord(path);
}

}  // namespace tolvane1::app

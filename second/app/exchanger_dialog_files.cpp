// ExchangerDialog's context menu: case files, the calculation record, the
// runners-up window, copying the results; and the look of the edit fields.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QRadioButton>

#include "common/examples.h"
#include "common/file_reason.h"
#include "common/record_document.h"
#include "common/record_export.h"
#include "common/record_fields_dialog.h"
#include "common/save_file.h"
#include "common/whole_file.h"
#include "dialog_layout.h"
#include "exchanger_dialog.h"
#include "runners_up_window.h"
#include "second/fields.h"
#include "second/record.h"

namespace second::app {
namespace {

// A field the current mode reads whose text is not wholly a number.
const QColor kWarningBackground(255, 214, 153);
// A result that no click of the current inputs wrote.
const QColor kOutdatedText(0x80, 0x80, 0x80);

// The length is passed along, so a NUL byte inside the text does not end it early.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// The returned function keeps the bare `parent` pointer, so it must not be called once that widget
// is gone. An empty result means that the user cancelled, and the callers test for it before they
// touch a file.
ExchangerDialog::FileChooser ExchangerDialog::defaultFileChooser(QWidget* parent)
{
    return [parent](FileKind kind, const QString& suggested) -> QString {
        const QString cases = QStringLiteral("算例 (*.scase);;所有文件 (*)");
        switch (kind) {
        case FileKind::OpenCase:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("打开算例"), suggested, cases);
        case FileKind::OpenExample:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("打开示例"), suggested, cases);
        case FileKind::SaveCase:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("保存算例"), suggested, cases);
        // The filter test is case-sensitive and matches the pattern part of "PDF (*.pdf)". "plan"
        // becomes "plan.pdf" with that type and "plan.html" with the other, while "plan.pdf" stays
        // as typed under either.
        case FileKind::ExportRecord: {
            QString filter;
            QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出计算书"), suggested,
                                                        QStringLiteral("网页 (*.html);;PDF (*.pdf)"), &filter);
            // The chosen type decides when the name carries no suffix of its own.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += filter.contains(QStringLiteral("pdf")) ? QStringLiteral(".pdf") : QStringLiteral(".html");
            return path;
        }
        }
        return {};
    };
}

void ExchangerDialog::setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

void ExchangerDialog::setUnsavedQuestion(UnsavedQuestion ask) { askUnsaved_ = std::move(ask); }

QAction* ExchangerDialog::addMenuAction(const char* name, const char* text, void (ExchangerDialog::*slot)(),
                                        const QKeySequence& shortcut)
{
    auto* action = new QAction(QString::fromUtf8(text), this);
    action->setObjectName(QString::fromUtf8(name));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);  // from any control of the dialog
        // Qt matches a shortcut through the widgets that hold its action. The menu is a popup, so
        // being in the menu alone would leave the keys dead while it is closed.
        addAction(action);
    }
    connect(action, &QAction::triggered, this, slot);
    systemMenu_->addAction(action);
    return action;
}

void ExchangerDialog::createMenu()
{
    // Must exist before the first addMenuAction, which appends to it. The order of the calls below
    // is the order of the entries.
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    systemMenu_->setSeparatorsCollapsible(false);
    addMenuAction("openCase", "打开算例...", &ExchangerDialog::openCase, QKeySequence(Qt::CTRL | Qt::Key_O));
    addMenuAction("openExample", "打开示例...", &ExchangerDialog::openExample);
    addMenuAction("saveCase", "保存算例", &ExchangerDialog::saveCase, QKeySequence(Qt::CTRL | Qt::Key_S));
    addMenuAction("saveCaseAs", "另存为...", &ExchangerDialog::saveCaseAs);
    systemMenu_->addSeparator();
    addMenuAction("exportRecord", "导出计算书...", &ExchangerDialog::exportRecord);
    addMenuAction("recordFields", "工程信息...", &ExchangerDialog::editRecordFields);
    addMenuAction("runnersUp", "备选方案", &ExchangerDialog::showRunnersUp);
    addMenuAction("copyAllResults", "复制全部结果", &ExchangerDialog::copyAllResults);
    systemMenu_->addSeparator();
    QAction* about = systemMenu_->addAction(QString::fromUtf8(kAboutMenuText));
    about->setObjectName(QStringLiteral("about"));
    connect(about, &QAction::triggered, this, &ExchangerDialog::showAbout);
}

// ------------------------------------------------------------------ cases

second::Case ExchangerDialog::currentCase() const
{
    // One snapshot serves three uses: saveCaseFile writes it, cleanCase_ keeps it and
    // hasUnsavedChanges compares it. Anything new that a case should hold has to be added here, in
    // applyCase and in that comparison, or edits to it go unnoticed.
    return {fieldTexts(), selectedMode(), selectedArrangement(), recordFields_};
}

void ExchangerDialog::setArrangement(second::Arrangement arrangement)
{
    arrangement_->setExclusive(false);  // so that neither can be checked
    // Each button is set either way, so a value that matches no entry clears them all and the
    // previous choice cannot linger.
    for (const second::ArrangementButton& b : second::kArrangementButtons)
        arrangement_->button(b.id)->setChecked(b.arrangement == arrangement);
    arrangement_->setExclusive(true);
}

// Overwrites the inputs without asking, so unsaved changes must be settled first. The last
// outcome, the drawing and the case path are not touched here; openCaseFile deals with them
// afterwards.
void ExchangerDialog::applyCase(const second::Case& c)
{
    applying_ = true;
    // Walks the dialog's fields, not the case's: a field the case does not mention is emptied
    // instead of keeping the previous case's text, and an id without a field here is ignored.
    for (const auto& [id, edit] : fields_) {
        const auto it = c.fields.find(id);
        edit->setText(it == c.fields.end() ? QString() : fromUtf8(it->second));
        // setText leaves the cursor at the end, which would scroll a long text to its tail;
        // position 0 shows its beginning.
        edit->setCursorPosition(0);
    }
    setArrangement(c.arrangement);
    recordFields_ = c.record;
    switch (c.mode) {
    case second::Mode::Design:
        mode_->setCurrentIndex(0);
        setLocks(designLocks().lock, designLocks().unlock);
        break;
    case second::Mode::Rating:
        mode_->setCurrentIndex(1);
        setLocks(ratingLocks().lock, ratingLocks().unlock);
        break;
    // This mode has no list index, so the text is cleared instead, and no locks are set for it.
    case second::Mode::None:
        mode_->setEditText(QString());  // no item selected
        break;
    }
    applying_ = false;
    // The texts are the case's now: no click's results, nothing unsaved.
    lastClick_.reset();
    lastWritten_.clear();
    resultNotes_.clear();
    // Read back from the controls rather than copied from `c`, so whatever a control does to a
    // value, or an id it has no field for, does not count as an unsaved change.
    cleanCase_ = currentCase();
    refreshAllFieldLooks();
}

bool ExchangerDialog::hasUnsavedChanges() const
{
    const second::Case now = currentCase();
    if (now.mode != cleanCase_.mode || now.arrangement != cleanCase_.arrangement || now.record != cleanCase_.record)
        return true;
    // A missing field equals an empty one. Otherwise the texts are compared literally: "5" changed
    // to "5.0" is a change although the number is the same, and typing "5" again undoes it.
    auto text = [](const second::FieldTexts& fields, int id) {
        const auto it = fields.find(id);
        return it == fields.end() ? std::string() : it->second;
    };
    for (const second::FieldInfo& f : second::kFields)
        if (text(now.fields, f.id) != text(cleanCase_.fields, f.id))
            return true;
    return false;
}

// On false the caller must give up what it was about to do. saveCase returns nothing, so the
// unsaved state is passed as a function that can be asked again after a save that was cancelled or
// failed.
bool ExchangerDialog::settleUnsavedChanges()
{
    return common::settleUnsavedChanges(
        casePath_, askUnsaved_, [this] { return hasUnsavedChanges(); }, [this] { saveCase(); });
}

// The title is worked out from casePath_, exampleName_ and the comparison with cleanCase_, so call
// this after changing any of them.
void ExchangerDialog::updateCaption()
{
    setWindowTitle(
        common::caseWindowTitle(QString::fromUtf8(kDialogCaption), casePath_, hasUnsavedChanges(), exampleName_));
}

// Reads and parses the whole file before it changes anything, so false leaves the current case,
// path and title as they were. It does not ask about unsaved changes; openCase and openExample do
// that first.
bool ExchangerDialog::openCaseFile(const QString& path)
{
    // Read with a bound, a regular file only: a FIFO or a device is refused at once.
    const auto content = common::readFileBounded(QFile::encodeName(path).toStdString(), common::kMaxCaseFileBytes);
    if (!content) {
        messageSink_(QStringLiteral("无法打开算例“%1”：%2")
                         .arg(QDir::toNativeSeparators(path), common::fileReason(content.error().message)));
        return false;
    }
    const auto read = second::readCase(*content);
    if (!read) {
        // Nothing of the dialog changes.
        messageSink_(QStringLiteral("算例“%1”有错误，未打开。\n%2")
                         .arg(QDir::toNativeSeparators(path), fromUtf8(common::casefile::describe(read.error()))));
        return false;
    }
    applyCase(*read);
    // The last click's outcome belongs to other inputs: no record, runners-up or tube
    // sheet of it now.
    lastOutcome_.reset();
    drawing_.reset();
    update();
    // A hidden window can keep its old rows, because showRunnersUp reloads it from lastOutcome_
    // before it appears again.
    if (runnersUp_ && runnersUp_->isVisible())
        runnersUp_->showOutcome(nullptr);
    casePath_ = path;
    exampleName_.clear();
    updateCaption();
    return true;
}

// The path and cleanCase_ change only after the file is written. After a failure the dialog
// therefore still counts as unsaved and still belongs to its former file. After a success under a
// new name, later saves go to that name.
bool ExchangerDialog::saveCaseFile(const QString& path)
{
    const auto written = second::writeCase(currentCase());
    if (!written) {
        messageSink_(QStringLiteral("算例未保存：%1").arg(fromUtf8(written.error().message)));
        return false;
    }
    const std::string& content = *written;
    if (const auto saved = common::saveFile(path, QByteArrayView(content.data(), qsizetype(content.size()))); !saved) {
        messageSink_(QStringLiteral("无法保存算例“%1”：%2")
                         .arg(QDir::toNativeSeparators(path), common::fileReason(saved.error().message)));
        return false;
    }
    casePath_ = path;
    exampleName_.clear();
    cleanCase_ = currentCase();
    updateCaption();
    return true;
}

void ExchangerDialog::openCase()
{
    if (!settleUnsavedChanges())
        return;
    const QString path = fileChooser_(FileKind::OpenCase, casePath_.isEmpty() ? userFolder_.path() : casePath_);
    // Told before the test for an empty path, so it also receives the empty result of a cancelled
    // choice.
    userFolder_.chose(path);
    if (!path.isEmpty())
        openCaseFile(path);
}

void ExchangerDialog::openExample()
{
    if (!settleUnsavedChanges())
        return;
    // userFolder_ is not told of this choice, so browsing the examples does not move the folder
    // offered for the user's own files.
    const QString path = fileChooser_(FileKind::OpenExample, common::examplesFolder());
    if (path.isEmpty() || !openCaseFile(path))
        return;
    // An example is a start, not the user's file: 保存 asks for a name of its own,
    // in the user's folder.
    casePath_.clear();
    // Has to follow openCaseFile, which clears this name and takes the example's path as the case
    // path. The title it set is out of date for the same reason and is made again below.
    exampleName_ = QFileInfo(path).fileName();
    updateCaption();
}

void ExchangerDialog::saveCase()
{
    if (casePath_.isEmpty())
        saveCaseAs();
    else
        saveCaseFile(casePath_);
}

void ExchangerDialog::saveCaseAs()
{
    // Suggests the current file first, then the example's name in the user's folder, then a
    // default name there.
    QString path = fileChooser_(
        FileKind::SaveCase,
        !casePath_.isEmpty() ? casePath_
                             : userFolder_.file(exampleName_.isEmpty() ? QStringLiteral("算例.scase") : exampleName_));
    userFolder_.chose(path);
    if (path.isEmpty())
        return;
    // Only a name without any suffix is completed: "plan" gets the case suffix, while "plan.txt"
    // is kept as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += QString::fromUtf8(second::kCaseSuffix.data(), qsizetype(second::kCaseSuffix.size()));
    saveCaseFile(path);
}

// ----------------------------------------------------------------- record

bool ExchangerDialog::exportRecordFile(const QString& path)
{
    // The record is built from the stored outcome, not from a new calculation, so without one
    // there is nothing to write.
    if (!lastOutcome_) {
        messageSink_(QStringLiteral("还没有计算结果：请先点击“计算”，再导出计算书。"));
        return false;
    }
    second::RecordContext context;
    context.fields = recordFields_;
    if (!casePath_.isEmpty())
        context.caseName = QFileInfo(casePath_).fileName().toStdString();
    else if (!exampleName_.isEmpty())
        context.caseName = (QStringLiteral("示例：") + exampleName_).toStdString();
    // Result fields the last click did not write still show an earlier click's text
    // (a rating leaves a design's losses, volume and compactness).
    const auto read = second::fieldsRead(lastOutcome_->mode);
    // A field that the mode reads is skipped even if it can also hold a result, because there its
    // text is an input of this calculation and not a leftover.
    for (const int id : second::fieldsWritten())
        if (std::find(read.begin(), read.end(), id) == read.end())
            context.earlierResults.emplace_back(id, field(id)->text().toStdString());
    common::record::Document document = second::recordDocument(*lastOutcome_, common::record::localDateText(), context);
    if (inputsChangedSinceClick())
        document.markEarlierCalculation(lastClickAt_);
    // The document is moved into the job and the path is copied into the callback, since both are
    // needed after this method has returned. A write error reaches the user through messageSink_.
    recordExport_ = common::exportRecordInBackground(
        this, std::move(document), path, [this, path](const common::Result<void>& written) {
            if (!written)
                messageSink_(QStringLiteral("无法导出计算书“%1”：%2")
                                 .arg(QDir::toNativeSeparators(path), common::fileReason(written.error().message)));
        });
    // True means that the export was started, not that the file exists; waitForRecordExport waits
    // for its end.
    return true;
}

void ExchangerDialog::waitForRecordExport()
{
    // Waiting comes first, because a completion event that the job posts to this thread during the
    // wait is delivered only by the two calls after it.
    recordExport_.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void ExchangerDialog::editRecordFields()
{
    // An installed editor function replaces the built-in dialog. Either one returns no value when
    // nothing is to change, and recordFields_ then stays as it is.
    const auto edited =
        recordFieldsEditor_ ? recordFieldsEditor_(recordFields_) : common::askRecordFields(this, recordFields_);
    if (edited) {
        recordFields_ = *edited;
        updateCaption();  // the title block is saved with the case: an edit is unsaved until then
    }
}

void ExchangerDialog::exportRecord()
{
    if (lastOutcome_ && inputsChangedSinceClick()) {
        // The record would tell another calculation than the inputs shown: ask.
        const QString at =
            QString::fromStdString(common::record::momentText(lastClickAt_, common::record::localDateText()));
        // With Earlier the inputs still differ from the click, so exportRecordFile marks the
        // document as an earlier calculation. Recalculate runs the shown inputs first, and the
        // export then takes the new outcome.
        switch (common::askStaleExport(this, QString::fromUtf8(kDialogCaption), at)) {
        case common::StaleExportChoice::Cancel: return;
        case common::StaleExportChoice::Earlier: break;
        case common::StaleExportChoice::Recalculate:
            // As a click of 计算 on the inputs shown; a run without solution is told
            // as after a click and its record exported.
            calculate();
            break;
        }
    }
    // completeBaseName drops only the last suffix: "plan.v2.scase" suggests "plan.v2-计算书.html".
    // Without a case path the plain default name is used.
    const QString base = casePath_.isEmpty() ? QStringLiteral("计算书")
                                             : QFileInfo(casePath_).completeBaseName() + QStringLiteral("-计算书");
    const QString path = fileChooser_(FileKind::ExportRecord, userFolder_.file(base + QStringLiteral(".html")));
    userFolder_.chose(path);
    if (!path.isEmpty())
        exportRecordFile(path);
}

// ------------------------------------------------------------- runners-up

void ExchangerDialog::showRunnersUp()
{
    // Created on first use and kept. The dialog is its parent, so the callback's `this` outlives
    // the window.
    if (!runnersUp_)
        runnersUp_ = new RunnersUpWindow(this, [this](double di, double do_) { applyRunnerUp(di, do_); });
    // Loads the last outcome on every call, which also replaces a design list that applyRunnerUp
    // had kept.
    runnersUp_->showOutcome(lastOutcome_ ? &*lastOutcome_ : nullptr);
    runnersUp_->show();
    runnersUp_->raise();
}

void ExchangerDialog::applyRunnerUp(double di, double do_)
{
    // The diameters go through the visible fields, as if typed, so the inputs shown and the rating
    // that follows belong together.
    field(second::field::innerDiameter)->setText(fromUtf8(second::writeField(di)));
    field(second::field::outerDiameter)->setText(fromUtf8(second::writeField(do_)));
    mode_->setCurrentIndex(1);  // 校核
    setLocks(ratingLocks().lock, ratingLocks().unlock);
    // Must be set before calculate and cleared after it, so that it covers this one run and a
    // later ordinary click replaces the list again.
    keepRunnersUpList_ = true;  // the design's list stays to try another row
    calculate();
    keepRunnersUpList_ = false;
    // Comes after calculate, because the note says that the dialog now shows the rating of these
    // diameters.
    if (runnersUp_)
        runnersUp_->markAsEarlierDesign(fromUtf8(second::writeField(di)), fromUtf8(second::writeField(do_)));
}

// ---------------------------------------------------------------- results

QString ExchangerDialog::allResultsText() const
{
    QString text;
    for (const second::FieldInfo& f : second::kFields) {
        const QString note = resultNote(f.id);
        // One line per field: id, caption and text separated by tabs, with the note as a fourth
        // column only if there is one. Caption and text are filled in by a single arg call, so a
        // "%3" inside a caption is not taken for a placeholder. at() throws for an unknown id, so
        // each entry of kFields needs a field in the dialog.
        text += QStringLiteral("%1\t%2\t%3").arg(f.id).arg(QString::fromUtf8(f.caption), fields_.at(f.id)->text()) +
                (note.isEmpty() ? QString() : QStringLiteral("\t") + note) + QStringLiteral("\n");
    }
    return text;
}

void ExchangerDialog::copyAllResults() { QApplication::clipboard()->setText(allResultsText()); }

// ------------------------------------------------------------- field look

void ExchangerDialog::refreshFieldLook(int id)
{
    QLineEdit* edit = field(id);
    if (!edit)
        return;
    // The same text can be marked in one mode and plain in another, since only fields the mode
    // reads can warn. A mode change therefore calls for refreshAllFieldLooks.
    const auto read = second::fieldsRead(selectedMode());
    const bool readByMode = std::find(read.begin(), read.end(), id) != read.end();
    const second::FieldReading reading = second::readingOf(edit->text().toStdString());
    // "5块" in a field the mode reads gives the value 5 but is not wholly a number, so the field is
    // marked and its tip names the 5.
    const bool warn = readByMode && !reading.wholeNumber;
    const QString note = resultNote(id);

    QPalette palette = edit->palette();
    // The normal colours come from the application's palette, not from the field's own, which may
    // still hold the warning or grey of an earlier call.
    const QPalette standard = QApplication::palette(edit);
    // The warning outranks the read-only look, so a locked field that the mode reads can still be
    // marked.
    palette.setColor(QPalette::Base, warn                 ? kWarningBackground
                                     : edit->isReadOnly() ? standard.color(QPalette::Window)
                                                          : standard.color(QPalette::Base));
    // A result no click of the current inputs wrote reads grey.
    palette.setColor(QPalette::Text, note.isEmpty() ? standard.color(QPalette::Text) : kOutdatedText);
    edit->setPalette(palette);
    edit->setProperty("notWhollyNumber", warn);

    // Room for text: the field less its frame and the line edit's own margins.
    const int room = edit->contentsRect().width() - 2 * 2 - edit->textMargins().left() - edit->textMargins().right();
    const bool cut = edit->fontMetrics().horizontalAdvance(edit->text()) > room;
    // One tip at a time: the warning first, then the note on an outdated result, then the full
    // text if it does not fit. `reading.cut` comes from reading the number and is unrelated to the
    // local `cut`, which compares widths.
    if (warn)
        edit->setToolTip(reading.cut ? fromUtf8(second::readingNote(reading))
                                     : QStringLiteral("按 %1 计算").arg(fromUtf8(second::writeField(reading.value))));
    else if (!note.isEmpty())
        edit->setToolTip(note);
    else
        edit->setToolTip(cut ? edit->text() : QString());
}

void ExchangerDialog::refreshAllFieldLooks()
{
    for (const auto& [id, edit] : fields_)
        refreshFieldLook(id);
}

}  // namespace second::app

#pragma once
// ExchangerDialog: the one window of second.
//
// How data flows: the constructor builds every control from the layout table in
// dialog_layout.cpp (creation order = Tab order) and runs the start-up steps. A click
// on "计算" gathers the texts of all edit fields, the mode item of the list and the
// checked arrangement, calls second::runFields once, and applies the outcome: the field
// writes in their order, the tube-sheet drawing (kept, and painted in the top-right
// corner by paintEvent until the next design calculation replaces it) and, when no
// search point qualified, the message through the message sink. The click's outcome
// (runners-up, search counts, best-point details) is kept for the 备选方案 window and
// the calculation record. Case files and records go through the core (readCase,
// writeCase, recordHtml) and are written with common::saveFile. Tab pages and the two
// mode buttons only show, hide, lock and unlock fields; every change of a text, a lock
// or the mode refreshes the fields' look (read-only background, warning colour and
// tooltip for a text that is not wholly a number, whole text in the tooltip when it
// does not fit, grey text and a note for a result no click of the current inputs
// wrote). The case as last opened or saved, with the clicks' writes since, tells
// unsaved changes (the caption's " *", the question before they are lost).
// No number is formed here.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <QDialog>
#include <QFuture>
#include <QIcon>
#include <QKeySequence>
#include <QPushButton>

#include "common/case_file.h"
#include "common/message_box.h"
#include "common/result.h"
#include "common/user_folder.h"
#include "second/calculation.h"
#include "second/case_file.h"
#include "second/outcome.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace second::app {

class RunnersUpWindow;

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
    enum class FileKind { OpenCase, SaveCase, ExportRecord, OpenExample };
    // Asks for a file name (empty: cancelled); by default a file dialog.
    using FileChooser = std::function<QString(FileKind, const QString& suggested)>;

    explicit ExchangerDialog(QWidget* parent = nullptr);

    // Where messages go (no solution, file errors); by default a message box.
    void setMessageSink(MessageSink sink);
    // Edits the record's title block (工程信息); by default the modal dialog. Nothing
    // back: cancelled.
    using RecordFieldsEditor =
        std::function<std::optional<common::casefile::RecordFields>(const common::casefile::RecordFields&)>;
    void setRecordFieldsEditor(RecordFieldsEditor editor) { recordFieldsEditor_ = std::move(editor); }
    const common::casefile::RecordFields& recordFields() const { return recordFields_; }
    void setFileChooser(FileChooser chooser);
    static FileChooser defaultFileChooser(QWidget* parent);  // QFileDialog
    // Asked before unsaved changes would be lost (opening another case, closing
    // the dialog); by default a message box with 保存, 不保存 and 取消.
    using UnsavedQuestion = common::UnsavedQuestion;
    void setUnsavedQuestion(UnsavedQuestion ask);

    // Whether the texts, the mode or the arrangement differ from the case as last
    // opened or saved (a click's own writes aside). Asks what to do when they do:
    // true when the dialog may go on.
    bool hasUnsavedChanges() const;
    bool settleUnsavedChanges();

    // The note on a field whose text no click of the current inputs wrote; empty
    // for a current one.
    QString resultNote(int id) const;
    static QString outdatedNote() { return QStringLiteral("输入已更改，结果未更新"); }
    static QString earlierClickNote() { return QStringLiteral("上一次计算的结果"); }

    // The outcome of the last click, the open case's path, the 备选方案 window.
    const std::optional<second::Outcome>& lastOutcome() const { return lastOutcome_; }
    const QString& casePath() const { return casePath_; }
    RunnersUpWindow* runnersUpWindow() const { return runnersUp_; }

    // File work without asking for a name; false after a message.
    bool openCaseFile(const QString& path);
    bool saveCaseFile(const QString& path);
    // Starts writing the record (.pdf: PDF, anything else HTML) on a worker thread;
    // false after a message when there is nothing to write. A failed write is told
    // through the message sink when it ends. Once the inputs shown differ from the
    // last click's, the record says so under its title block.
    bool exportRecordFile(const QString& path);
    // Waits for a record being written and delivers its outcome (for tests).
    void waitForRecordExport();

    // Types a runner-up's diameters into 1020 and 1021 and runs a rating click.
    void applyRunnerUp(double di, double do_);

    // Every field as "number<TAB>caption<TAB>text" lines; a field whose text no
    // click of the current inputs wrote adds "<TAB>" and its note.
    QString allResultsText() const;

    QWidget* control(int id) const;  // numbered control, nullptr if none
    QLineEdit* field(int id) const;  // edit field, nullptr if none
    QMenu* systemMenu() const { return systemMenu_; }
    const std::optional<std::vector<second::DrawPrimitive>>& drawing() const { return drawing_; }

    // What the next click of "计算" will read.
    second::FieldTexts fieldTexts() const;
    second::Mode selectedMode() const;
    second::Arrangement selectedArrangement() const;

public slots:
    void calculate();         // 1027 "计算"
    void showAbout();         // About entry of the context menu
    void openCase();          // 打开算例 (Ctrl+O)
    void openExample();       // 打开示例
    void saveCase();          // 保存算例 (Ctrl+S)
    void saveCaseAs();        // 另存为
    void exportRecord();      // 导出计算书
    void showRunnersUp();     // 备选方案
    void copyAllResults();    // 复制全部结果
    void editRecordFields();  // 工程信息

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void reject() override;  // Esc and the close box: unsaved changes are asked about first

private:
    void createControls();
    void startUp();
    void selectPage(int page);
    void setLocks(std::span<const int> lock, std::span<const int> unlock);
    void setVisibleIds(std::span<const int> ids, bool visible);
    void createMenu();
    QAction* addMenuAction(const char* name, const char* text, void (ExchangerDialog::*slot)(),
                           const QKeySequence& shortcut = {});
    void refreshFieldLook(int id);
    void refreshAllFieldLooks();
    void updateCaption();
    second::Case currentCase() const;
    void applyCase(const second::Case& c);
    void setArrangement(second::Arrangement arrangement);
    void inputsChanged();  // a text, the mode or the arrangement changed
    void setResultNote(int id, const QString& note);

    // What a click read, to tell whether its results still hold.
    struct ClickInputs {
        second::Mode mode = second::Mode::None;
        second::Arrangement arrangement = second::Arrangement::None;
        std::map<int, QString> read;
        bool operator==(const ClickInputs&) const = default;
    };
    ClickInputs clickInputs(second::Mode mode) const;
    // The texts the last click read, its mode or its arrangement differ from those
    // shown now (a text typed and typed back is no change).
    bool inputsChangedSinceClick() const;

    QIcon icon_;  // program icon, loaded at construction
    std::map<int, QWidget*> controls_;
    std::map<int, QLineEdit*> fields_;
    QButtonGroup* arrangement_ = nullptr;
    QComboBox* mode_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    MessageSink messageSink_;
    FileChooser fileChooser_;
    std::optional<std::vector<second::DrawPrimitive>> drawing_;
    std::optional<second::Outcome> lastOutcome_;
    QString casePath_;
    QString exampleName_;                          // an example opened and not yet saved as the user's
    common::UserFolder userFolder_;                // where the open, save and export dialogs start
    common::casefile::RecordFields recordFields_;  // the open case's record.* texts
    RecordFieldsEditor recordFieldsEditor_;
    QFuture<common::Result<void>> recordExport_;
    RunnersUpWindow* runnersUp_ = nullptr;
    bool keepRunnersUpList_ = false;  // a click that applies a runner-up keeps the list shown
    UnsavedQuestion askUnsaved_;
    second::Case cleanCase_;  // as last opened or saved, with the clicks' writes since
    bool applying_ = false;   // a click's writes or a case are being typed in
    std::optional<ClickInputs> lastClick_;
    std::string lastClickAt_;    // local time of the last click, "2026-12-16 14:05"
    std::set<int> lastWritten_;  // fields the latest click wrote
    std::map<int, QString> resultNotes_;
};

}  // namespace second::app

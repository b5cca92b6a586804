#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QPalette>
#include <QSet>
#include <QString>
#include <QWidget>

#include "common/case_file.h"
#include "common/message_box.h"
#include "common/record_document.h"
#include "common/result.h"
#include "common/user_folder.h"
#include "tolvane1/calculation.h"
#include "tolvane1/profile.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

class QComboBox;
class QLineEdit;
class QMenuBar;

namespace tolvane1::app {

class ProfileWindow;
class SizingDialog;

// PipeWindow: the program's one window.
//
// How data flows: a click on a calculation button reads the nine input fields
// and the two list texts into FieldTexts, hands them to one calculation of the
// core (the cooling-pipe calculation on a worker thread, the window taking no
// input meanwhile), applies the returned field writes in their order (field name
// -> the edit field of that objectName) and passes the fault message, if any, to
// the message sink. The latest run (inputs, outcome, profile) is kept for the
// record, the profile window and nothing else. The menu bar sits above the client
// area, whose controls come from the layout table (pipe_window_layout.h). Case files
// move the eleven input texts between the fields and a file. A result field whose
// text no click of the current inputs wrote is grey, its tooltip says why.
// pipe_window.cpp holds the controls, the calculations and their results;
// pipe_window_files.cpp the case files, the record and unsaved changes.
class PipeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PipeWindow(QWidget* parent = nullptr);
    ~PipeWindow() override;

    // Shows a message. The default opens a message box titled with the program's
    // caption: an information box for a cancel, an error box otherwise; tests put a
    // recorder here.
    using MessageSink = std::function<void(const QString& title, const QString& message)>;
    void setMessageSink(MessageSink sink);
    static MessageSink defaultMessageSink(QWidget* parent);

    // Asks for a file name (empty: the user gave up), starting at `suggested`; by
    // default a file dialog. A case saved under a name without suffix gets .t1case,
    // a record the suffix of the chosen kind.
    enum class FileKind { OpenCase, SaveCase, ExportRecord, OpenExample };
    using FileChooser = std::function<QString(FileKind, const QString& suggested)>;
    void setFileChooser(FileChooser chooser);
    static FileChooser defaultFileChooser(QWidget* parent);

    // Edits the record's title block (文件 → 工程信息…); by default the small modal
    // dialog. Nothing back: cancelled.
    using RecordFieldsEditor =
        std::function<std::optional<common::casefile::RecordFields>(const common::casefile::RecordFields&)>;
    void setRecordFieldsEditor(RecordFieldsEditor editor);

    // Asked before changes since the case was opened or saved would be lost (opening
    // another case, 退出, closing the window); by default a message box with 保存,
    // 不保存 and 取消.
    using UnsavedQuestion = common::UnsavedQuestion;
    void setUnsavedQuestion(UnsavedQuestion ask);

    // The folder 打开示例 starts in; by default the installed examples.
    void setExamplesFolder(const QString& folder);

    // The two calculations the buttons run; the core's by default. Each fills the
    // details the record tells. The cooling-pipe calculation runs on a worker thread:
    // its hooks are called there.
    using EqualTemperatureCalculation = std::function<Outcome(const FieldTexts&, CalculationDetails*)>;
    using CoolingPipeCalculation = std::function<Outcome(const FieldTexts&, const RequestOptions&)>;
    void setEqualTemperatureCalculation(EqualTemperatureCalculation calculation);
    void setCoolingPipeCalculation(CoolingPipeCalculation calculation);

    // A cooling calculation still running after this long shows a progress
    // dialog with a Cancel button; 500 ms by default.
    void setProgressDelay(std::chrono::milliseconds delay);

    // The texts a calculation reads, as the widgets hold them now.
    FieldTexts fieldTexts() const;
    // Types the texts into the fields (the lists' text parts included).
    void setFieldTexts(const FieldTexts& in);

    // The client area: the form as laid out, below the menu bar.
    QWidget* clientArea() const { return client_; }
    QMenuBar* menuBar() const { return menuBar_; }

    // Case files. Each returns false after showing the message of a failure.
    bool openCase(const QString& path);
    bool saveCaseAs(const QString& path);
    QString casePath() const { return casePath_; }
    // The inputs or the record's title block differ from the case as last opened or
    // saved.
    bool hasUnsavedChanges() const;
    // The title block's texts (工程名称, 设计, 校核), kept with the case.
    const common::casefile::RecordFields& recordFields() const { return recordFields_; }
    void setRecordFields(const common::casefile::RecordFields& fields);
    // Asks what to do with unsaved changes, saves them when told: true when the
    // window may go on (nothing unsaved, saved, or not to be saved).
    bool settleUnsavedChanges();

    // Tooltips of result fields whose text no click of the current inputs wrote.
    static QString outdatedNote() { return QStringLiteral("输入已更改，结果未更新"); }
    static QString earlierClickNote() { return QStringLiteral("上一次计算的结果"); }

    // The calculation record of the latest click, as HTML or (suffix .pdf) PDF,
    // written on a worker thread (the window stays responsive); false after a
    // message when nothing has been computed. A failed write is told through the
    // message sink when it ends. The HTML is empty before any click. Once the inputs
    // shown differ from the click's, the record says so under its title block.
    bool exportRecord(const QString& path);
    // Waits for a record being written and delivers its outcome (for tests).
    void waitForRecordExport();
    std::string recordHtml() const;
    common::record::Document recordDocument() const;

    // The latest cooling run's profile; nullptr before any.
    std::shared_ptr<const ProfileStore> profile() const;

    ProfileWindow* profileWindow();  // created on first use
    SizingDialog* sizingDialog();    // created on first use

public slots:
    void calculateEqualTemperature();  // cmdCommand3
    void calculateCoolingPipe();       // cmdCommand1
    void openCaseFromMenu();
    void openExampleFromMenu();
    void saveCase();
    void saveCaseAsFromMenu();
    void exportRecordFromMenu();
    void editRecordFields();
    void showProfile();
    void showSizing();
    void showAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void applyOutcome(const Outcome& outcome);
    void showMessage(const QString& message);
    void updateTitle();
    void inputEdited();
    void markResult(QLineEdit* field, const QString& note);
    // The inputs shown differ from those the latest click read (a text typed and
    // typed back is no change).
    bool inputsChangedSinceClick() const;

    struct LastRun {
        CalculationKind calculation = CalculationKind::CoolingPipe;
        FieldTexts inputs;
        std::string computedAt;  // local time of the click, "2026-12-16 14:05"
        Outcome outcome;
        CalculationDetails details;
        std::shared_ptr<ProfileStore> profile;
        // Set when the click came from 应用 in the sizing dialog: the record shows
        // the sizing beside the calculation at its answer.
        std::shared_ptr<const SizingRequest> sizingRequest;
        std::shared_ptr<const SizingResult> sizingResult;
    };
    std::optional<LastRun> last_;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QHash<QString, QLineEdit*> fields_;
    QHash<QString, QPalette> resultPalettes_;  // each result field's own look
    QSet<QString> lastWritten_;                // result fields the latest click wrote
    QComboBox* innerMaterial_ = nullptr;       // Combo1
    QComboBox* outerMaterial_ = nullptr;       // Combo2
    QString casePath_;
    QString exampleName_;            // an example opened and not yet saved as the user's
    common::UserFolder userFolder_;  // where the open, save and export dialogs start
    FieldTexts savedInputs_;         // as last opened or saved; all empty for a new window
    common::casefile::RecordFields recordFields_, savedRecordFields_;
    CostTexts costs_, savedCosts_;  // the economic thickness's cost inputs (sizing dialog)
    QFuture<common::Result<void>> recordExport_;
    bool busy_ = false;  // a calculation runs: the window takes no input
    ProfileWindow* profileWindow_ = nullptr;
    bool profilePlaced_ = false;  // the profile window was placed by this one
    SizingDialog* sizingDialog_ = nullptr;

    MessageSink messageSink_;
    FileChooser fileChooser_;
    RecordFieldsEditor recordFieldsEditor_;
    UnsavedQuestion askUnsaved_;
    QString examplesFolder_;
    EqualTemperatureCalculation equalTemperature_;
    CoolingPipeCalculation coolingPipe_;
    std::chrono::milliseconds progressDelay_{500};
};

}  // namespace tolvane1::app

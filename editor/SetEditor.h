#pragma once

// kest4-edit's window: a teacher writes a question set, sees it checked as
// it is typed, and sees each phrase as the learner will.

#include "EditorDialogs.h"
#include "SafeSave.h"
#include "SetCheck.h"
#include "SetText.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kest4 {

class SetPreview;
class SetTextEdit;
class FindBar;

class SetEditor : public QMainWindow {
    Q_OBJECT

public:
    explicit SetEditor(std::unique_ptr<EditorDialogs> dialogs = realDialogs(),
                       QWidget *parent = nullptr);
    ~SetEditor() override;

    // Opens a file by its name's bytes; false (and says why) when it cannot.
    bool openFile(const std::string &path);
    void newSet();
    // A new set to be saved under a name that is not a file yet.
    void newSetNamed(const std::string &path);
    bool save();
    bool saveAs();
    // Leaves out the UTF-8 byte-order mark the file begins with from the
    // next save on. The drill reads it as text, so the first line has no
    // kind; the editor does not show it, so it cannot be deleted as text.
    void removeByteOrderMark();

    SetTextEdit *textEdit() const { return edit_; }
    QTreeWidget *findingsList() const { return findings_; }
    QLabel *verdictBar() const { return verdict_; }
    SetPreview *preview() const { return preview_; }
    SetCheck *check() const { return check_; }
    const std::string &path() const { return path_; }
    bool readOnly() const;
    bool hasUnsavedText() const;
    // Keeps the text that is not saved in the set's recovery file, where
    // the editor is made to end without asking (a signal, the window taken
    // away); true when there was nothing to keep or it is kept.
    bool keepUnsavedText();
    // The desktop session ends: asks about unsaved text where `mayAsk`,
    // else keeps it. False: the teacher cancelled the end.
    bool sessionEnding(bool mayAsk);
    // At a start without a file: offers the text of a new set that was
    // kept when the editor was last made to end. False: none, or declined.
    bool offerUntitledRecovery();
    // The result of the last check of the text as it stands, if any.
    std::shared_ptr<const SetCheckResult> lastCheck() const { return lastCheck_; }

signals:
    // A check of the text as it stands has been shown.
    void checkShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeActions();
    void makeLayout();
    bool maybeKeep(); // false: the teacher cancelled
    void setOpened(std::shared_ptr<const SetText> opened, const std::string &path);
    bool writeTo(std::string path, bool asUtf8);
    bool isOpenFile(const std::string &path) const;
    // The name now leads to another file (`link`: through a link that was
    // not there): asks what to do. nullopt: save to the name itself; else
    // what the teacher chose instead came to.
    std::optional<bool> askAboutTheName(const std::string &path, const FileStamp &onDisk,
                                        bool link);
    // Whether the file at the set's name holds the bytes opened or last saved.
    bool holdsTheSavedBytes(const std::string &path) const;
    // The text kept for the set is not wanted any more: saved or discarded.
    void forgetKeptText();
    void showRecovered(const std::string &text, const QString &name);
    void showCheck(std::shared_ptr<const SetCheckResult> result);
    void goToFinding(QTreeWidgetItem *item);
    void nextFinding(int step);
    void updateTitle();
    void goToLineAsked();

    std::unique_ptr<EditorDialogs> dialogs_;
    std::shared_ptr<const SetText> opened_;
    std::string path_; // the file's name as bytes; empty for a new set
    std::string readOnlyReason_;
    bool markRemoved_ = false; // the byte-order mark is left out, not yet saved
    // The teacher discarded the changes (to open another set, say) and has
    // not typed since: nothing of them is to be kept.
    bool discarded_ = false;
    std::optional<FileStamp> stamp_;
    std::size_t savedHash_ = 0;    // of the bytes opened or last saved
    std::string untitledRecovery_; // where the text of a set never saved is kept
    SetTextEdit *edit_;
    QTreeWidget *findings_;
    QLabel *verdict_;
    SetPreview *preview_;
    FindBar *findBar_;
    SetCheck *check_;
    std::shared_ptr<const SetCheckResult> lastCheck_;
    QLabel *readOnlyNote_ = nullptr; // why the set cannot be edited, for as long as it cannot
    QAction *saveAction_ = nullptr;
    QAction *removeMarkAction_ = nullptr;
};

} // namespace kest4

#pragma once

#include "PhraseFile.h"
#include "Settings.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kest4 {

// What the file-open dialog is given before it is shown.
struct QuestionFileDialog {
    QString title;
    QStringList nameFilters;
    QString initialFolder; // empty: the current folder
    QString fileName;
};

// Shown while a question file is read: how far the read has come, and a way
// to cancel it.
class LoadProgress {
public:
    virtual ~LoadProgress() = default;
    // False once the learner has cancelled.
    virtual bool update(std::uint64_t bytesRead, std::uint64_t fileBytes) = 0;
};

// Everything modal or external that the window uses. The real one shows Qt's
// message boxes, file dialog, progress dialog and the help viewer; tests give
// the window a recording fake. File names are bytes, as the system has them.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box: at `topLeft` (global coordinates) when given, else
    // where the toolkit puts it.
    virtual void showMessage(QWidget *parent, const QString &text,
                             std::optional<QPoint> topLeft) = 0;
    // The toolkit's own error box (a file that cannot be read).
    virtual void showError(QWidget *parent, const QString &text) = 0;
    // The modal file-open dialog: the full name of the chosen file, or
    // nothing when the user cancels.
    virtual std::optional<std::string> chooseFile(QWidget *parent,
                                                  const QuestionFileDialog &dialog) = 0;
    // The help system: shows the contents of the help file.
    virtual void showHelp(QWidget *parent, const QString &helpFile) = 0;
    // Asks the application to end once control is back in the event loop.
    virtual void requestEnd() = 0;
    // The parameters after the program's own name, as bytes.
    virtual std::vector<std::string> parameters() = 0;
    // The file system: whether a question file is there to read, and the read.
    virtual FileCheck checkPhraseFile(const std::string &path) = 0;
    virtual PhraseFileRead readPhraseFile(const std::string &path, ReadProgress *progress) = 0;
    // The progress of reading the file named `fileName` (for display).
    virtual std::unique_ptr<LoadProgress> startLoadProgress(QWidget *parent,
                                                            const QString &fileName) = 0;
};

// The parameters the program was started with, after its own name, as the
// entry took them from argv before Qt saw them. Without them (a host that
// builds the window itself) the real desktop falls back to Qt's arguments.
void setProgramParameters(std::vector<std::string> parameters);

// The real desktop.
class QtDesktop : public Desktop {
public:
    QtDesktop();

    void showMessage(QWidget *parent, const QString &text, std::optional<QPoint> topLeft) override;
    void showError(QWidget *parent, const QString &text) override;
    std::optional<std::string> chooseFile(QWidget *parent,
                                          const QuestionFileDialog &dialog) override;
    void showHelp(QWidget *parent, const QString &helpFile) override;
    void requestEnd() override;
    std::vector<std::string> parameters() override;
    FileCheck checkPhraseFile(const std::string &path) override;
    PhraseFileRead readPhraseFile(const std::string &path, ReadProgress *progress) override;
    std::unique_ptr<LoadProgress> startLoadProgress(QWidget *parent,
                                                    const QString &fileName) override;
};

// A read that lasts longer than `delay` shows a progress dialog with the
// percentage of bytes read and Cancel, and keeps the program answering
// (Cancel, a close of the window, Quit) while it runs.
std::unique_ptr<LoadProgress> makeProgressDialog(QWidget *parent, const QString &fileName,
                                                 std::chrono::milliseconds delay);
inline constexpr std::chrono::milliseconds kProgressDelay{333};


} // namespace kest4

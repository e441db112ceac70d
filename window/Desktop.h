#pragma once

#include "PhraseFile.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace kest4 {

// What the file-open dialog is given before it is shown.
struct QuestionFileDialog {
    QString title;
    QStringList nameFilters;
    QString initialFolder; // empty: the current folder
    QString fileName;
};

// Everything modal or external that the window uses. The real one shows Qt's
// message boxes, file dialog and the help viewer; tests give the window a
// recording fake.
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
    virtual std::optional<QString> chooseFile(QWidget *parent,
                                              const QuestionFileDialog &dialog) = 0;
    // The help system: shows the contents of the help file.
    virtual void showHelp(QWidget *parent, const QString &helpFile) = 0;
    // Asks the application to end once control is back in the event loop.
    virtual void requestEnd() = 0;
    // The parameters after the program's own name.
    virtual QStringList arguments() = 0;
    // The file system: reads and cleans a question file.
    virtual PhraseFileRead readPhraseFile(const QString &path) = 0;
};

// The real desktop.
class QtDesktop : public Desktop {
public:
    void showMessage(QWidget *parent, const QString &text, std::optional<QPoint> topLeft) override;
    void showError(QWidget *parent, const QString &text) override;
    std::optional<QString> chooseFile(QWidget *parent, const QuestionFileDialog &dialog) override;
    void showHelp(QWidget *parent, const QString &helpFile) override;
    void requestEnd() override;
    QStringList arguments() override;
    PhraseFileRead readPhraseFile(const QString &path) override;
};

} // namespace kest4

#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace kest4 {

// The help system: a window that shows a help file from its beginning (its
// contents). An HTML file is shown as rich text with working links inside
// it; any other as plain text. Nothing is fetched from outside the file's
// own folder.
class HelpViewer : public QWidget {
    Q_OBJECT

public:
    explicit HelpViewer(QWidget *parent = nullptr);

    // Loads the file; false, with the reason in `error`, when it cannot be read.
    bool load(const QString &helpFile, QString *error);
    QTextBrowser *browser() const { return browser_; }

    // Shows the contents of `helpFile` in the one help window of the
    // application, or the help system's message naming the file; at the
    // section named `anchor`, when one is given.
    static void showContents(QWidget *parent, const QString &helpFile,
                             const QString &anchor = QString());

private:
    QTextBrowser *browser_;
};

} // namespace kest4

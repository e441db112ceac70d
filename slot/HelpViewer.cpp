/*
 * Loads a help file into the program's single top-level help window and brings that window to the
 * front. showContents keeps the window in a static guarded pointer and creates it on first use. It
 * then calls load, which picks rich or plain text from the file's opening bytes and resolves
 * relative references against the file's folder. A failed load shows a warning instead, and a
 * window already on screen keeps what it showed.
 */
#include "HelpViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kest4 {

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("KEST4 Help"));
    // Closing the main window ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(720, 640);
}

bool HelpViewer::load(const QString &helpFile, QString *error) {
    QFile file(helpFile);
    // A folder is rejected before opening is tried and is named as a folder in the error. Other
    // failures give the file's own error text.
    if (!QFileInfo(helpFile).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QFileInfo(helpFile).isDir() ? tr("It is a folder.") : file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Relative images and links in the file resolve against the file's own folder.
    browser_->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    // Only the first 4096 bytes decide whether the file is rich text. The whole file is then
    // decoded as UTF-8 either way.
    if (Qt::mightBeRichText(QString::fromUtf8(bytes.left(4096))))
        browser_->setHtml(QString::fromUtf8(bytes));
    else
        browser_->setPlainText(QString::fromUtf8(bytes));
    return true;
}

void HelpViewer::showContents(QWidget *parent, const QString &helpFile, const QString &anchor) {
    // Closing the window deletes it (WA_DeleteOnClose) and clears this pointer, so the next call
    // builds a fresh window. It has no parent, so `parent` only owns the message box.
    static QPointer<HelpViewer> viewer;
    if (!viewer) {
        viewer = new HelpViewer();
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    QString error;
    if (!viewer->load(helpFile, &error)) {
        QMessageBox box(QMessageBox::Warning, tr("KEST4 Help"),
                        tr("The help file \"%1\" cannot be opened. %2").arg(helpFile, error),
                        QMessageBox::Ok, parent);
        // Plain text, so a file name holding markup characters is shown as written.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        // A window made by this call and never shown is removed. One already open keeps its
        // contents, since a failed load leaves the browser untouched.
        if (!viewer->isVisible())
            delete viewer;
        return;
    }
    viewer->show();
    if (!anchor.isEmpty())
        viewer->browser()->scrollToAnchor(anchor);
    viewer->raise();
    viewer->activateWindow();
}

} // namespace kest4

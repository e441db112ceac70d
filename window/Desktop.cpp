#include "Desktop.h"

#include "HelpViewer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace kest4 {

void QtDesktop::showMessage(QWidget *parent, const QString &text, std::optional<QPoint> topLeft) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    // Message texts are the program's own or name files; never rich text.
    box.setTextFormat(Qt::PlainText);
    if (topLeft)
        box.move(*topLeft);
    box.exec();
}

void QtDesktop::showError(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> QtDesktop::chooseFile(QWidget *parent, const QuestionFileDialog &dialog) {
    QFileDialog box(parent, dialog.title);
    // Qt's own dialog: its name filters ignore letter case on every file
    // system, so Kest4Q1d.TXT matches KEST4*.T*.
    box.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setNameFilters(dialog.nameFilters);
    box.selectNameFilter(dialog.nameFilters.value(0));
    box.setSizeGripEnabled(false);
    box.setDirectory(dialog.initialFolder.isEmpty() ? QStringLiteral(".") : dialog.initialFolder);
    box.selectFile(dialog.fileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return box.selectedFiles().constFirst();
}

void QtDesktop::showHelp(QWidget *parent, const QString &helpFile) {
    HelpViewer::showContents(parent, helpFile);
}

void QtDesktop::requestEnd() {
    QCoreApplication::exit(0);
}

QStringList QtDesktop::arguments() {
    return QCoreApplication::arguments().mid(1);
}

PhraseFileRead QtDesktop::readPhraseFile(const QString &path) {
    return kest4::readPhraseFile(QFile::encodeName(path).toStdString());
}

} // namespace kest4

#include "Desktop.h"
#include "Settings.h"

#include "HelpViewer.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>

namespace kest4 {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::vector<std::string>> &programParameters() {
    static std::optional<std::vector<std::string>> parameters;
    return parameters;
}

class ProgressDialog : public LoadProgress {
public:
    ProgressDialog(QWidget *parent, QString fileName, std::chrono::milliseconds delay)
        : parent_(parent), fileName_(std::move(fileName)), delay_(delay) {
        clock_.start();
    }

    bool update(std::uint64_t bytesRead, std::uint64_t fileBytes) override {
        if (!dialog_) {
            if (clock_.elapsed() < delay_.count())
                return true;
            dialog_ = std::make_unique<QProgressDialog>(parent_);
            dialog_->setObjectName(QStringLiteral("LoadProgress"));
            dialog_->setRange(0, 100);
            // The file's name is shown as it is written, never as markup.
            auto *label = new QLabel;
            label->setTextFormat(Qt::PlainText);
            dialog_->setLabel(label);
            dialog_->setLabelText(fromUtf8(loadingText(fileName_.toStdString())));
            // Only a deliberate Cancel stops the read: an Enter still held
            // from choosing the file must not.
            auto *cancel = new QPushButton(fromUtf8(kCancelWord));
            cancel->setAutoDefault(false);
            dialog_->setCancelButton(cancel);
            dialog_->setWindowTitle(QCoreApplication::applicationName());
            dialog_->setMinimumDuration(0);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->show();
            sinceEvents_.invalidate();
        }
        // The dialog and the window answer several times a second, not at
        // every piece of the file.
        if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 40)
            return !dialog_->wasCanceled();
        sinceEvents_.start();
        const std::uint64_t percent = fileBytes == 0 ? 100 : bytesRead * 100 / fileBytes;
        dialog_->setValue(static_cast<int>(std::min<std::uint64_t>(percent, 100)));
        QCoreApplication::processEvents();
        return !dialog_->wasCanceled();
    }

private:
    QWidget *parent_;
    QString fileName_;
    std::chrono::milliseconds delay_;
    QElapsedTimer clock_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace

void setProgramParameters(std::vector<std::string> parameters) {
    programParameters() = std::move(parameters);
}

QtDesktop::QtDesktop() {
    keepNoSettings();
}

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

std::optional<std::string> QtDesktop::chooseFile(QWidget *parent,
                                                 const QuestionFileDialog &dialog) {
    QFileDialog box(parent, dialog.title);
    // Qt's own dialog: its name filters ignore letter case on every file
    // system, so Kest4Q1d.TXT matches KEST4*.T*.
    box.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setNameFilters(dialog.nameFilters);
    box.selectNameFilter(dialog.nameFilters.value(0));
    box.setDirectory(dialog.initialFolder.isEmpty() ? QStringLiteral(".") : dialog.initialFolder);
    box.selectFile(dialog.fileName);
    // The dialog keeps the size it opens with: wide enough for a file's
    // name, size, type and date side by side.
    box.setSizeGripEnabled(false);
    box.setFixedSize(box.sizeHint().expandedTo(QSize(800, 480)));
    if (auto *details = box.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        // The columns share the width: the name takes what the size, type
        // and date leave, and those are wide enough for what they show.
        QHeaderView *header = details->header();
        const QFontMetrics metrics = details->fontMetrics();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("0000.0 KiB")) + 16);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("plain text document")) +
                                     16);
        header->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00 AM")) +
                                     16);
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(box.selectedFiles().constFirst()).toStdString();
}

void QtDesktop::showHelp(QWidget *parent, const QString &helpFile) {
    HelpViewer::showContents(parent, helpFile);
}

void QtDesktop::requestEnd() {
    QCoreApplication::exit(0);
}

std::vector<std::string> QtDesktop::parameters() {
    if (programParameters())
        return *programParameters();
    std::vector<std::string> out;
    for (const QString &argument : QCoreApplication::arguments().mid(1))
        out.push_back(QFile::encodeName(argument).toStdString());
    return out;
}

FileCheck QtDesktop::checkPhraseFile(const std::string &path) {
    return kest4::checkPhraseFile(path);
}

PhraseFileRead QtDesktop::readPhraseFile(const std::string &path, ReadProgress *progress) {
    return kest4::readPhraseFile(path, nullptr, progress);
}

std::unique_ptr<LoadProgress> QtDesktop::startLoadProgress(QWidget *parent,
                                                           const QString &fileName) {
    return makeProgressDialog(parent, fileName, kProgressDelay);
}

std::unique_ptr<LoadProgress> makeProgressDialog(QWidget *parent, const QString &fileName,
                                                 std::chrono::milliseconds delay) {
    return std::make_unique<ProgressDialog>(parent, fileName, delay);
}

} // namespace kest4

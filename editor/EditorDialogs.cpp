// The editor's questions as message boxes, each answer a button of its own,
// and Qt's own file dialog; none keeps any state.

#include "EditorDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kest4 {

namespace {

class RealDialogs : public EditorDialogs {
public:
    Answer unsavedChanges(QWidget *parent, const QString &name) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                        QObject::tr("The set \"%1\" has changes that are not saved.").arg(name),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setTextFormat(Qt::PlainText);
        // Each answer a key of its own, as in the editor's other questions.
        box.button(QMessageBox::Save)->setText(QObject::tr("&Save"));
        box.button(QMessageBox::Discard)->setText(QObject::tr("&Discard"));
        box.setInformativeText(QObject::tr("Save them first?"));
        const int answer = box.exec();
        return answer == QMessageBox::Save      ? Answer::Save
               : answer == QMessageBox::Discard ? Answer::Discard
                                                : Answer::Cancel;
    }
    Answer changedOnDisk(QWidget *parent, const QString &name, bool gone) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                        (gone ? QObject::tr("The file \"%1\" has been deleted or moved by another "
                                            "program since it was opened or last saved.")
                              : QObject::tr("The file \"%1\" has been changed on disk by another "
                                            "program since it was opened or last saved."))
                            .arg(name),
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(
            gone ? QObject::tr("Save the text here under that name again?")
                 : QObject::tr("Overwrite it with the text here, or reload it and "
                               "lose the changes made here?"));
        QPushButton *overwrite = box.addButton(
            gone ? QObject::tr("&Save") : QObject::tr("&Overwrite"), QMessageBox::AcceptRole);
        QPushButton *reload =
            gone ? nullptr : box.addButton(QObject::tr("&Reload"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == overwrite          ? Answer::Overwrite
               : reload && box.clickedButton() == reload ? Answer::Reload
                                                         : Answer::Cancel;
    }
    Answer nameReplaced(QWidget *parent, const QString &name, const QString &leadsTo,
                        bool link) override {
        QMessageBox box(
            QMessageBox::Warning, QApplication::applicationName(),
            link ? (leadsTo.isEmpty()
                        ? QObject::tr("The name \"%1\" has been made a symbolic link that leads "
                                      "nowhere by another program since the set was opened or "
                                      "last saved.")
                              .arg(name)
                        : QObject::tr("The name \"%1\" has been made a symbolic link to \"%2\" "
                                      "by another program since the set was opened or last "
                                      "saved.")
                              .arg(name, leadsTo))
                 : QObject::tr("Another program has put another file in the place of \"%1\" "
                               "since the set was opened or last saved.")
                       .arg(name),
            QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(
            link ? QObject::tr("Save the text here to the name itself, replacing the link (the "
                               "file it leads to is left as it is), or under another name?")
                 : QObject::tr("Save the text here to that name, replacing the other file; "
                               "reload the other file and lose the changes made here; or save "
                               "the text here under another name?"));
        QPushButton *toName = box.addButton(link ? QObject::tr("&Replace the Link")
                                                 : QObject::tr("&Replace the File"),
                                            QMessageBox::AcceptRole);
        QPushButton *reload =
            link ? nullptr : box.addButton(QObject::tr("Re&load"), QMessageBox::DestructiveRole);
        QPushButton *saveAs = box.addButton(QObject::tr("Save &As..."), QMessageBox::ActionRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == toName             ? Answer::SaveToName
               : reload && box.clickedButton() == reload ? Answer::Reload
               : box.clickedButton() == saveAs           ? Answer::SaveAs
                                                         : Answer::Cancel;
    }
    Answer recoveryFound(QWidget *parent, const QString &name) override {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                        QObject::tr("Unsaved text of \"%1\" was kept when the editor was last "
                                    "made to end.")
                            .arg(name),
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QObject::tr("Open the set with that text (then save it to keep "
                                           "it), or discard it and open the set as it is on "
                                           "disk?"));
        QPushButton *recover = box.addButton(QObject::tr("&Recover"), QMessageBox::AcceptRole);
        QPushButton *discard =
            box.addButton(QObject::tr("&Discard It"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(recover);
        box.exec();
        return box.clickedButton() == recover   ? Answer::Recover
               : box.clickedButton() == discard ? Answer::Discard
                                                : Answer::Cancel;
    }
    Answer cannotEncode(QWidget *parent, const QString &what) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), what,
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton *utf8 = box.addButton(QObject::tr("Save as &UTF-8"), QMessageBox::AcceptRole);
        box.addButton(QObject::tr("&Go back"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == utf8 ? Answer::SaveAsUtf8 : Answer::Cancel;
    }
    void error(QWidget *parent, const QString &text) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text,
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    QString openFileName(QWidget *parent) override {
        return fileName(parent, QObject::tr("Open a question set"), QFileDialog::AcceptOpen, {});
    }
    QString saveFileName(QWidget *parent, const QString &suggested) override {
        return fileName(parent, QObject::tr("Save the question set as"), QFileDialog::AcceptSave,
                        suggested);
    }

private:
    static QString fileName(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode,
                            const QString &suggested) {
        // Qt's own dialog, as the drill's: it keeps no state anywhere.
        QFileDialog box(parent, title);
        box.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        box.setAcceptMode(mode);
        box.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
        box.setNameFilters(
            {QObject::tr("Question sets (*.txt *.TXT)"), QObject::tr("All files (*)")});
        if (!suggested.isEmpty())
            box.selectFile(suggested);
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return {};
        return box.selectedFiles().constFirst();
    }
};

} // namespace

std::unique_ptr<EditorDialogs> realDialogs() {
    return std::make_unique<RealDialogs>();
}

} // namespace kest4

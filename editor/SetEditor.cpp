// kest4-edit's window: the text, the findings, the verdict, the preview, and
// the commands on them.

#include "SetEditor.h"

#include "HelpViewer.h"
#include "PhraseFile.h"
#include "SetPreview.h"
#include "SetTextEdit.h"
#include "Texts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QComboBox>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace kest4 {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString nameOf(const std::string &path) {
    return path.empty() ? QObject::tr("Untitled") : fromUtf8(displayName(path));
}

// The short name of a kind of finding, for the list's second column.
QString kindLabel(FindingKind kind) {
    switch (kind) {
    case FindingKind::CutLine:
        return QObject::tr("line too long");
    case FindingKind::NoKind:
        return QObject::tr("no kind");
    case FindingKind::EmptyPhrase:
        return QObject::tr("empty phrase");
    case FindingKind::Unexplained:
        return QObject::tr("no explanation");
    case FindingKind::SameText:
        return QObject::tr("marked both ways");
    case FindingKind::Repeated:
        return QObject::tr("given twice");
    case FindingKind::Invisible:
        return QObject::tr("invisible character");
    case FindingKind::DrawnSmaller:
        return QObject::tr("drawn smaller");
    case FindingKind::DrawnCut:
        return QObject::tr("cut in its slot");
    case FindingKind::TextEnd:
        return QObject::tr("text ends");
    case FindingKind::Encoding:
        return QObject::tr("encoding");
    }
    return {};
}

// Why the editing area cannot show `shown` as it is, given the text it holds
// once given it; empty when it holds the text unchanged.
std::string notKeptReason(const QString &shown, const QString &held) {
    if (held == shown)
        return {};
    qsizetype at = 0;
    while (at < shown.size() && at < held.size() && shown.at(at) == held.at(at))
        ++at;
    if (at == shown.size())
        return "The editor cannot show the file's text as it is.";
    const qsizetype line = shown.left(at).count(QLatin1Char('\n')) + 1;
    const QString code =
        QString::number(shown.at(at).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return "The file holds the character U+" + code.toStdString() + " on line " +
           std::to_string(line) + ", which the editor cannot show within its line.";
}

// The largest file the editor opens. The drill reads up to 1 GiB, but an
// editing area holding that much needs many gigabytes and minutes to fill
// (measured: 64 MiB opens in about 10 s with 1 GB of memory; 1 GiB had not
// opened after 4 minutes and 16 GB). No set a teacher writes comes near.
constexpr std::uint64_t kMaxEditedFileBytes = std::uint64_t{64} << 20;

QString tooLargeToEdit() {
    return QObject::tr("It is larger than %1 MiB (%2 bytes), the largest set the editor opens. "
                       "KEST4 and kest4-check read question files of up to %3 GiB.")
        .arg(kMaxEditedFileBytes >> 20)
        .arg(kMaxEditedFileBytes)
        .arg(kMaxPhraseFileBytes >> 30);
}

// Reads a whole file by its name's bytes, refusing what the editor cannot
// hold.
bool readFile(const std::string &path, std::string &bytes, QString &why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = fromUtf8(std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = QObject::tr("It is not a regular file.");
        ok = false;
    } else if (ok && static_cast<std::uint64_t>(st.st_size) > kMaxEditedFileBytes) {
        why = tooLargeToEdit();
        ok = false;
    }
    if (ok) {
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                why = fromUtf8(std::strerror(errno));
                ok = false;
                break;
            }
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (bytes.size() > kMaxEditedFileBytes) {
                why = tooLargeToEdit();
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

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

// Find and replace, in a bar under the text.
class FindBar : public QWidget {
public:
    FindBar(SetTextEdit *edit, QWidget *parent) : QWidget(parent), edit_(edit) {
        setObjectName(QStringLiteral("findBar"));
        find_ = new QLineEdit(this);
        find_->setObjectName(QStringLiteral("findText"));
        find_->setAccessibleName(tr("Find"));
        replace_ = new QLineEdit(this);
        replace_->setObjectName(QStringLiteral("replaceText"));
        replace_->setAccessibleName(tr("Replace with"));
        matchCase_ = new QCheckBox(tr("Match ca&se"), this);
        auto *next = new QPushButton(tr("&Next"), this);
        auto *previous = new QPushButton(tr("Pre&vious"), this);
        auto *one = new QPushButton(tr("&Replace"), this);
        auto *all = new QPushButton(tr("Replace a&ll"), this);
        auto *close = new QToolButton(this);
        close->setText(QStringLiteral("\u2715"));
        close->setAccessibleName(tr("Close the find bar"));
        auto *findLabel = new QLabel(tr("F&ind:"), this);
        findLabel->setBuddy(find_);
        auto *replaceLabel = new QLabel(tr("Replace &with:"), this);
        replaceLabel->setBuddy(replace_);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 2, 4, 2);
        for (QWidget *w :
             std::initializer_list<QWidget *>{findLabel, find_, next, previous, matchCase_,
                                              replaceLabel, replace_, one, all, close})
            layout->addWidget(w);
        connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
        connect(next, &QPushButton::clicked, this, [this] { findNext(false); });
        connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
        connect(one, &QPushButton::clicked, this, [this] { replaceOne(); });
        connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
        connect(close, &QToolButton::clicked, this, [this] {
            hide();
            edit_->setFocus();
        });
    }
    void open(bool replacing) {
        show();
        const QString selected = edit_->textCursor().selectedText();
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
            find_->setText(selected);
        (replacing ? replace_ : find_)->setFocus();
        find_->selectAll();
    }
    bool findNext(bool backward) {
        if (find_->text().isEmpty())
            return false;
        QTextDocument::FindFlags flags;
        if (backward)
            flags |= QTextDocument::FindBackward;
        if (matchCase_->isChecked())
            flags |= QTextDocument::FindCaseSensitively;
        if (edit_->find(find_->text(), flags))
            return true;
        // From the other end once.
        QTextCursor cursor = edit_->textCursor();
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        edit_->setTextCursor(cursor);
        return edit_->find(find_->text(), flags);
    }
    void replaceOne() {
        const Qt::CaseSensitivity cs =
            matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QTextCursor cursor = edit_->textCursor();
        // A cursor of its own writes past the area's read-only state.
        if (!edit_->isReadOnly() && cursor.hasSelection() &&
            cursor.selectedText().compare(find_->text(), cs) == 0)
            cursor.insertText(replace_->text());
        findNext(false);
    }
    void replaceAll() {
        if (find_->text().isEmpty() || edit_->isReadOnly())
            return;
        QTextDocument::FindFlags flags;
        if (matchCase_->isChecked())
            flags |= QTextDocument::FindCaseSensitively;
        // One step of undo for all of them.
        QTextCursor edit(edit_->document());
        edit.beginEditBlock();
        QTextCursor at(edit_->document());
        while (!(at = edit_->document()->find(find_->text(), at, flags)).isNull())
            at.insertText(replace_->text());
        edit.endEditBlock();
    }
    QLineEdit *findText() const { return find_; }
    QLineEdit *replaceText() const { return replace_; }

private:
    SetTextEdit *edit_;
    QLineEdit *find_;
    QLineEdit *replace_;
    QCheckBox *matchCase_;
};

SetEditor::SetEditor(std::unique_ptr<EditorDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), edit_(new SetTextEdit(this)),
      findings_(new QTreeWidget(this)), verdict_(new QLabel(this)), preview_(new SetPreview(this)),
      findBar_(new FindBar(edit_, this)), check_(new SetCheck(this)) {
    setObjectName(QStringLiteral("SetEditor"));
    makeLayout();
    makeActions();
    // A file that cannot be edited is checked as it is on disk.
    check_->setSource([this] {
        return SetCheck::Snapshot{opened_,
                                  readOnly() ? fromUtf8(opened_->shownText()) : edit_->shownText()};
    });
    connect(edit_, &QPlainTextEdit::textChanged, check_, &SetCheck::request);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { discarded_ = false; });
    connect(check_, &SetCheck::checked, this, &SetEditor::showCheck);
    connect(check_, &SetCheck::started, this, [this] {
        if (!lastCheck_)
            verdict_->setText(tr("Checking..."));
    });
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { preview_->setLine(edit_->currentLine()); });
    connect(edit_->document(), &QTextDocument::modificationChanged, this, &SetEditor::updateTitle);
    // The desktop's logout: asked about where the session manager lets the
    // editor ask, else the unsaved text is kept.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (!hasUnsavedText())
                return;
            const bool mayAsk = manager.allowsInteraction();
            if (!sessionEnding(mayAsk))
                manager.cancel();
            if (mayAsk)
                manager.release();
        });
    // Room for the text, the findings and the preview's slots, within the
    // screen the window opens on.
    QSize size(1320, 820);
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    resize(size);
    newSet();
}

SetEditor::~SetEditor() = default;

void SetEditor::makeLayout() {
    findings_->setObjectName(QStringLiteral("findings"));
    findings_->setAccessibleName(tr("Findings"));
    findings_->setColumnCount(3);
    findings_->setHeaderLabels({tr("Line"), tr("Kind"), tr("Finding")});
    findings_->setRootIsDecorated(false);
    findings_->setUniformRowHeights(true);
    findings_->setAllColumnsShowFocus(true);
    findings_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    findings_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(findings_, &QTreeWidget::itemActivated, this, &SetEditor::goToFinding);
    connect(findings_, &QTreeWidget::itemClicked, this, &SetEditor::goToFinding);

    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setAccessibleName(tr("Verdict"));
    verdict_->setTextFormat(Qt::PlainText);
    verdict_->setWordWrap(true);
    verdict_->setMargin(6);
    verdict_->setAutoFillBackground(true);
    verdict_->setFocusPolicy(Qt::TabFocus);

    readOnlyNote_ = new QLabel(this);
    readOnlyNote_->setObjectName(QStringLiteral("readOnlyNote"));
    readOnlyNote_->setTextFormat(Qt::PlainText);
    readOnlyNote_->setWordWrap(true);
    readOnlyNote_->hide();
    statusBar()->addPermanentWidget(readOnlyNote_, 1);

    findBar_->hide();
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(edit_);
    leftLayout->addWidget(findBar_);
    auto *textAndFindings = new QSplitter(Qt::Vertical, this);
    textAndFindings->addWidget(left);
    textAndFindings->addWidget(findings_);
    textAndFindings->setStretchFactor(0, 3);
    textAndFindings->setStretchFactor(1, 1);
    auto *sides = new QSplitter(Qt::Horizontal, this);
    sides->addWidget(textAndFindings);
    sides->addWidget(preview_);
    sides->setStretchFactor(0, 1);
    sides->setStretchFactor(1, 0);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(verdict_);
    layout->addWidget(sides, 1);
    setCentralWidget(central);
    setTabOrder(edit_, findings_);
    setTabOrder(findings_, preview_->modeBox());
    setTabOrder(preview_->modeBox(), preview_->anotherButton());
}

void SetEditor::makeActions() {
    const auto action = [this](QMenu *menu, const QString &text, const char *name,
                               const QKeySequence &keys, auto &&slot) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu *file = menuBar()->addMenu(tr("&File"));
    action(file, tr("&New"), "actionNew", QKeySequence::New, [this] {
        if (maybeKeep())
            newSet();
    });
    action(file, tr("&Open..."), "actionOpen", QKeySequence::Open, [this] {
        if (!maybeKeep())
            return;
        const QString name = dialogs_->openFileName(this);
        if (!name.isEmpty())
            openFile(QFile::encodeName(name).toStdString());
    });
    saveAction_ = action(file, tr("&Save"), "actionSave", QKeySequence::Save, [this] { save(); });
    QAction *saveAsAction =
        action(file, tr("Save &As..."), "actionSaveAs", QKeySequence::SaveAs, [this] { saveAs(); });
    // The platform's key, and Ctrl+Shift+S on every desktop (the generic
    // and KDE themes give Save As none of its own).
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (!saveAsKeys.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)))
        saveAsKeys.prepend(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAsAction->setShortcuts(saveAsKeys);
    file->addSeparator();
    action(file, tr("&Quit"), "actionQuit", QKeySequence::Quit, [this] { close(); });

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QAction *undo =
        action(edit, tr("&Undo"), "actionUndo", QKeySequence::Undo, [this] { edit_->undo(); });
    QAction *redo =
        action(edit, tr("&Redo"), "actionRedo", QKeySequence::Redo, [this] { edit_->redo(); });
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(edit_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(edit_, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    edit->addSeparator();
    action(edit, tr("Cu&t"), "actionCut", QKeySequence::Cut, [this] { edit_->cut(); });
    action(edit, tr("&Copy"), "actionCopy", QKeySequence::Copy, [this] { edit_->copy(); });
    action(edit, tr("&Paste"), "actionPaste", QKeySequence::Paste, [this] { edit_->paste(); });
    action(edit, tr("Select &All"), "actionSelectAll", QKeySequence::SelectAll,
           [this] { edit_->selectAll(); });
    edit->addSeparator();
    action(edit, tr("&Find..."), "actionFind", QKeySequence::Find,
           [this] { findBar_->open(false); });
    action(edit, tr("Find &Next"), "actionFindNext", QKeySequence::FindNext,
           [this] { findBar_->findNext(false); });
    action(edit, tr("R&eplace..."), "actionReplace", QKeySequence(tr("Ctrl+H")),
           [this] { findBar_->open(true); });
    action(edit, tr("&Go to Line..."), "actionGoToLine", QKeySequence(tr("Ctrl+G")),
           [this] { goToLineAsked(); });
    edit->addSeparator();
    removeMarkAction_ = action(edit, tr("Remove the &Byte-Order Mark"), "actionRemoveByteOrderMark",
                               {}, [this] { removeByteOrderMark(); });
    removeMarkAction_->setEnabled(false);

    QMenu *check = menuBar()->addMenu(tr("&Check"));
    action(check, tr("&Next Finding"), "actionNextFinding", QKeySequence(Qt::Key_F8),
           [this] { nextFinding(1); });
    action(check, tr("&Previous Finding"), "actionPreviousFinding",
           QKeySequence(Qt::SHIFT | Qt::Key_F8), [this] { nextFinding(-1); });
    action(check, tr("Go to the &Findings"), "actionFocusFindings", QKeySequence(Qt::Key_F6),
           [this] { findings_->setFocus(Qt::ShortcutFocusReason); });
    action(check, tr("Go to the &Text"), "actionFocusText", QKeySequence(Qt::SHIFT | Qt::Key_F6),
           [this] { edit_->setFocus(Qt::ShortcutFocusReason); });
    action(check, tr("Check &Now"), "actionCheckNow", QKeySequence(Qt::Key_F5),
           [this] { check_->requestNow(); });

    QMenu *preview = menuBar()->addMenu(tr("&Preview"));
    action(preview, tr("&Another Problem"), "actionAnotherProblem", QKeySequence(Qt::Key_F9),
           [this] { preview_->anotherProblem(); });
    auto *modes = new QActionGroup(this);
    QAction *right = action(preview, fromUtf8(kClickRight.name), "actionClickRight",
                            QKeySequence(tr("Ctrl+1")), [this] { preview_->setMode(kClickRight); });
    QAction *wrong = action(preview, fromUtf8(kClickWrong.name), "actionClickWrong",
                            QKeySequence(tr("Ctrl+2")), [this] { preview_->setMode(kClickWrong); });
    for (QAction *a : {right, wrong}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    right->setChecked(true);
    connect(preview_->modeBox(), &QComboBox::currentIndexChanged, this,
            [right, wrong](int index) { (index == 1 ? wrong : right)->setChecked(true); });
    action(preview, tr("Go to the &Preview"), "actionFocusPreview", QKeySequence(Qt::Key_F7),
           [this] { preview_->modeBox()->setFocus(Qt::ShortcutFocusReason); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    action(
        help, tr("&Writing a Set with the Editor"), "actionHelp", QKeySequence::HelpContents,
        [this] {
            HelpViewer::showContents(
                this,
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KEST4.HLP")),
                QStringLiteral("editor"));
        });
}

bool SetEditor::readOnly() const {
    return !readOnlyReason_.empty();
}

void SetEditor::newSet() {
    setOpened(std::make_shared<const SetText>(SetText::newSet()), {});
}

void SetEditor::newSetNamed(const std::string &path) {
    setOpened(std::make_shared<const SetText>(SetText::newSet()), path);
    statusBar()->showMessage(tr("A new set: \"%1\" is made when it is saved.").arg(nameOf(path)));
}

bool SetEditor::openFile(const std::string &path) {
    std::string bytes;
    QString why;
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!readFile(path, bytes, why)) {
        dialogs_->error(this, tr("Cannot open the file \"%1\". %2").arg(nameOf(path), why));
        return false;
    }
    const std::size_t hash = std::hash<std::string>{}(bytes);
    auto opened = std::make_shared<const SetText>(SetText::fromBytes(std::move(bytes)));
    // Text kept when the editor was last made to end, unless it is the text
    // on disk already.
    std::optional<std::string> kept = readRecovery(path);
    if (kept && (!opened->readOnlyReason().empty() || *kept == opened->shownText())) {
        removeRecovery(path);
        kept.reset();
    }
    if (kept) {
        switch (dialogs_->recoveryFound(this, nameOf(path))) {
        case EditorDialogs::Answer::Recover:
            break;
        case EditorDialogs::Answer::Discard:
            removeRecovery(path);
            kept.reset();
            break;
        default:
            return false;
        }
    }
    setOpened(std::move(opened), path);
    stamp_ = stamp;
    savedHash_ = hash;
    if (kept && !readOnly())
        showRecovered(*kept, nameOf(path));
    return true;
}

void SetEditor::showRecovered(const std::string &text, const QString &name) {
    // One step of undo back to the text as it was.
    QTextCursor all(edit_->document());
    all.select(QTextCursor::Document);
    all.insertText(fromUtf8(text));
    edit_->moveCursor(QTextCursor::Start);
    statusBar()->showMessage(
        tr("The unsaved text kept for \"%1\" is recovered; save it to keep it.").arg(name));
}

bool SetEditor::offerUntitledRecovery() {
    const std::vector<std::string> kept = untitledRecoveries();
    if (kept.empty() || !path_.empty() || hasUnsavedText())
        return false;
    const std::optional<std::string> text = readRecoveryFile(kept.front());
    if (!text)
        return false;
    switch (dialogs_->recoveryFound(this, tr("a new set"))) {
    case EditorDialogs::Answer::Recover:
        untitledRecovery_ = kept.front();
        showRecovered(*text, tr("a new set"));
        return true;
    case EditorDialogs::Answer::Discard:
        removeRecoveryFile(kept.front());
        return false;
    default:
        return false;
    }
}

void SetEditor::forgetKeptText() {
    if (!path_.empty())
        removeRecovery(path_);
    removeRecoveryFile(untitledRecovery_);
    untitledRecovery_.clear();
}

bool SetEditor::hasUnsavedText() const {
    return edit_->document()->isModified() || markRemoved_;
}

bool SetEditor::keepUnsavedText() {
    if (!hasUnsavedText() || readOnly() || discarded_)
        return true;
    const QByteArray text = edit_->shownText().toUtf8();
    const std::string_view bytes(text.constData(), static_cast<std::size_t>(text.size()));
    std::string where;
    SaveResult kept;
    if (path_.empty()) {
        // A set never saved has no folder of its own: the user's state folder.
        if (untitledRecovery_.empty())
            untitledRecovery_ = newUntitledRecoveryPath();
        if (untitledRecovery_.empty() || !makeRecoveryFolder())
            kept.reason = "There is no folder of the user's own to keep it in.";
        else
            kept = writeRecoveryFile(untitledRecovery_, bytes);
        where = untitledRecovery_;
    } else {
        kept = writeRecovery(path_, bytes, &where);
    }
    if (kept.saved)
        std::fprintf(stderr, "kest4-edit: the unsaved text of %s is kept in %s\n",
                     path_.empty() ? "a new set" : path_.c_str(), where.c_str());
    else
        std::fprintf(stderr, "kest4-edit: the unsaved text of %s cannot be kept: %s\n",
                     path_.empty() ? "a new set" : path_.c_str(), kept.reason.c_str());
    return kept.saved;
}

bool SetEditor::sessionEnding(bool mayAsk) {
    if (!hasUnsavedText())
        return true;
    // Kept first: a session manager may end the program while it asks.
    keepUnsavedText();
    if (!mayAsk)
        return true;
    const EditorDialogs::Answer answer = dialogs_->unsavedChanges(this, nameOf(path_));
    if (answer == EditorDialogs::Answer::Save)
        return save(); // which removes what was kept
    // Discarded, or the end cancelled and the teacher still at work: nothing
    // to recover.
    forgetKeptText();
    return answer == EditorDialogs::Answer::Discard;
}

void SetEditor::setOpened(std::shared_ptr<const SetText> opened, const std::string &path) {
    opened_ = std::move(opened);
    path_ = path;
    stamp_.reset();
    lastCheck_.reset();
    findings_->clear();
    const QString shown = fromUtf8(opened_->shownText());
    edit_->setPlainText(shown);
    std::string reason = opened_->readOnlyReason();
    // The editing area would make a paragraph separator a line of its own,
    // and the lines would no longer be the file's.
    if (reason.empty() && shown.contains(QChar::ParagraphSeparator))
        reason = "The file holds a paragraph separator (U+2029), which the editor cannot show "
                 "within its line.";
    // Nor does it keep U+FDD0 and U+FDD1, which it takes for the edges of a
    // frame: whatever it did not keep as it was makes the file read-only.
    if (reason.empty())
        reason = notKeptReason(shown, edit_->shownText());
    edit_->setReadOnly(!reason.empty());
    readOnlyReason_ = reason;
    saveAction_->setEnabled(reason.empty());
    markRemoved_ = false;
    removeMarkAction_->setEnabled(reason.empty() && opened_->byteOrderMark());
    // In a part of the status bar that a menu's tip or a passing message
    // does not take over: it holds as long as the set is read-only.
    readOnlyNote_->setText(reason.empty() ? QString() : tr("Read only: %1").arg(fromUtf8(reason)));
    readOnlyNote_->setVisible(!reason.empty());
    if (!reason.empty())
        statusBar()->clearMessage();
    else if (!path.empty() && fromUtf8(path).toUtf8().toStdString() != path)
        statusBar()->showMessage(
            tr("The file's name is not UTF-8; it is shown as \"%1\".").arg(nameOf(path)));
    else
        statusBar()->clearMessage();
    edit_->document()->setModified(false);
    updateTitle();
    check_->requestNow();
}

void SetEditor::removeByteOrderMark() {
    if (!removeMarkAction_->isEnabled())
        return;
    auto text = std::make_shared<SetText>(*opened_);
    text->dropByteOrderMark();
    opened_ = std::move(text);
    markRemoved_ = true;
    removeMarkAction_->setEnabled(false);
    updateTitle();
    statusBar()->showMessage(tr("The byte-order mark is left out when the set is saved."), 5000);
    check_->requestNow();
}

bool SetEditor::maybeKeep() {
    if (!edit_->document()->isModified() && !markRemoved_)
        return true;
    switch (dialogs_->unsavedChanges(this, nameOf(path_))) {
    case EditorDialogs::Answer::Save:
        return save();
    case EditorDialogs::Answer::Discard:
        // Discarded: nor is any text kept for it wanted any more, nor may a
        // signal before the next set is open keep it again.
        forgetKeptText();
        discarded_ = true;
        return true;
    default:
        return false;
    }
}

bool SetEditor::save() {
    if (readOnly())
        return false;
    if (path_.empty())
        return saveAs();
    return writeTo(path_, false);
}

bool SetEditor::saveAs() {
    if (readOnly())
        return false;
    const QString suggested = path_.empty() ? QString() : nameOf(path_);
    const QString name = dialogs_->saveFileName(this, suggested);
    if (name.isEmpty())
        return false;
    // The name suggested is the file's, shown as text: a name whose bytes are
    // not UTF-8 cannot be made again from it, so the file's own bytes are kept.
    // The dialog gives it back as a full name, which, for a file opened by
    // a relative one, is the folder's name and the one suggested.
    bool keptName = name == suggested;
    if (!keptName && !path_.empty()) {
        std::error_code error;
        const std::string absolute =
            std::filesystem::absolute(std::filesystem::path(path_), error).lexically_normal();
        keptName = !error && QDir::cleanPath(QFileInfo(name).absoluteFilePath()) ==
                                 QDir::cleanPath(nameOf(absolute));
    }
    const std::string chosen = keptName ? path_ : QFile::encodeName(name).toStdString();
    // The open file under another spelling of its name is still the open
    // file: the same questions as Save.
    return writeTo(isOpenFile(chosen) ? path_ : chosen, false);
}

bool SetEditor::isOpenFile(const std::string &path) const {
    if (path_.empty() || path.empty())
        return false;
    if (path == path_)
        return true;
    std::error_code error;
    const auto absolute = [&error](const std::string &name) {
        return std::filesystem::absolute(std::filesystem::path(name), error).lexically_normal();
    };
    const auto one = absolute(path);
    const auto other = absolute(path_);
    return !error && one == other;
}

bool SetEditor::holdsTheSavedBytes(const std::string &path) const {
    std::string bytes;
    QString why;
    return readFile(path, bytes, why) && std::hash<std::string>{}(bytes) == savedHash_;
}

bool SetEditor::writeTo(std::string path, bool asUtf8) {
    SetText text = *opened_;
    text.setShownText(edit_->shownText().toStdString());
    if (!asUtf8) {
        const std::vector<SetText::Unencodable> lost = text.unencodable();
        // No encoding holds a NUL as the drill reads it: it stops there.
        const auto nul = std::find_if(lost.begin(), lost.end(), [](const SetText::Unencodable &u) {
            return u.character == 0;
        });
        if (nul != lost.end()) {
            dialogs_->error(this, tr("The text holds a NUL character on line %1, column %2, where "
                                     "KEST4 would stop reading the file. Remove it, then save.")
                                      .arg(nul->line)
                                      .arg(nul->column));
            return false;
        }
        if (!lost.empty()) {
            QString list;
            for (std::size_t i = 0; i < lost.size() && i < 5; ++i) {
                std::string character;
                appendUtf8(character, lost[i].character);
                list += tr("\"%1\" on line %2, column %3\n")
                            .arg(fromUtf8(character))
                            .arg(lost[i].line)
                            .arg(lost[i].column);
            }
            if (lost.size() > 5)
                list += tr("and %1 more\n").arg(lost.size() - 5);
            const QString what =
                tr("The file is Windows-1252, which cannot hold these characters:\n\n%1\nSave it "
                   "as UTF-8 (the drill reads both), or go back and change them?")
                    .arg(list);
            if (dialogs_->cannotEncode(this, what) != EditorDialogs::Answer::SaveAsUtf8)
                return false;
            asUtf8 = true;
        } else if (text.readBackDiffers()) {
            // Its bytes would read back as UTF-8, and the drill would show
            // other characters than the ones typed.
            const QString what =
                tr("Saved as Windows-1252, this text would read back as UTF-8, and KEST4 would "
                   "show other characters than the ones here. Save it as UTF-8 (the drill reads "
                   "both), or go back and change it?");
            if (dialogs_->cannotEncode(this, what) != EditorDialogs::Answer::SaveAsUtf8)
                return false;
            asUtf8 = true;
        }
    }
    SaveOptions options;
    const std::optional<FileStamp> onDisk = stampOf(path);
    if (path == path_ && stamp_) {
        const DiskChange change = diskChange(*stamp_, onDisk);
        // A link there when the set was opened leads to the file opened.
        options.followLinks = stamp_->isLink;
        // A change that left the bytes as they were loses nothing (a
        // colleague's chmod, a sync tool putting the same file in place).
        const bool sameBytes = (change == DiskChange::Changed || change == DiskChange::Replaced) &&
                               holdsTheSavedBytes(path);
        if (change == DiskChange::Changed && !sameBytes) {
            switch (dialogs_->changedOnDisk(this, nameOf(path), false)) {
            case EditorDialogs::Answer::Overwrite:
                break;
            case EditorDialogs::Answer::Reload:
                openFile(path_);
                return false;
            default:
                return false;
            }
        } else if (change == DiskChange::Gone) {
            if (dialogs_->changedOnDisk(this, nameOf(path), true) !=
                EditorDialogs::Answer::Overwrite)
                return false;
            options.followLinks = false;
        } else if ((change == DiskChange::Replaced && !sameBytes) ||
                   change == DiskChange::Relinked) {
            // Never written through a link that was not there: the name
            // itself, or another.
            const bool link = change == DiskChange::Relinked;
            switch (dialogs_->nameReplaced(this, nameOf(path), fromUtf8(onDisk->leadsTo), link)) {
            case EditorDialogs::Answer::SaveToName:
                break;
            case EditorDialogs::Answer::Reload:
                if (!link)
                    openFile(path_);
                return false;
            case EditorDialogs::Answer::SaveAs:
                return saveAs();
            default:
                return false;
            }
            options.followLinks = false;
        } else if (change == DiskChange::Replaced) {
            options.followLinks = false;
        }
        options.newFileMode = stamp_->mode;
    } else if (path == path_ && onDisk) {
        // A set not yet on disk, whose name another program has taken since.
        switch (dialogs_->nameReplaced(this, nameOf(path),
                                       fromUtf8(onDisk->isLink ? onDisk->leadsTo : path),
                                       onDisk->isLink)) {
        case EditorDialogs::Answer::SaveToName:
            options.followLinks = false;
            break;
        case EditorDialogs::Answer::Reload:
            openFile(path_);
            return false;
        case EditorDialogs::Answer::SaveAs:
            return saveAs();
        default:
            return false;
        }
    }
    const std::string bytes = asUtf8 ? text.bytesAsUtf8() : text.bytes();
    const bool existed = onDisk.has_value();
    const SaveResult result = saveFile(path, bytes, options);
    if (!result.saved) {
        dialogs_->error(this,
                        (!result.fileKept ? tr("The set cannot be saved as \"%1\". %2 The text "
                                               "here is kept: save it again, or under another "
                                               "name.")
                         : existed ? tr("The set cannot be saved as \"%1\". %2 The file on disk "
                                        "is as it was, and the text here is kept.")
                                   : tr("The set cannot be saved as \"%1\". %2 Nothing was "
                                        "written, and the text here is kept."))
                            .arg(nameOf(path), fromUtf8(result.reason)));
        return false;
    }
    // The text is saved: what was kept of it when the editor was made to
    // end is not needed any more.
    forgetKeptText();
    // What was written is now the file as opened: its lines keep these bytes.
    opened_ = std::make_shared<const SetText>(SetText::fromBytes(bytes));
    savedHash_ = std::hash<std::string>{}(bytes);
    path_ = path;
    // The stamp of the name as it now stands (a link kept a link), with the
    // file as written, so that a change right after the save is still seen.
    stamp_ = result.stamp;
    if (const std::optional<FileStamp> name = stampOf(path); name && name->isLink)
        stamp_ = name;
    edit_->document()->setModified(false);
    markRemoved_ = false;
    updateTitle();
    statusBar()->showMessage(
        tr("Saved \"%1\" %2.").arg(nameOf(path), fromUtf8(describeSave(result))), 8000);
    check_->requestNow();
    return true;
}

void SetEditor::showCheck(std::shared_ptr<const SetCheckResult> result) {
    lastCheck_ = result;
    const Inspection &r = result->inspection;
    findings_->clear();
    std::vector<bool> marked(static_cast<std::size_t>(edit_->blockCount()), false);
    QList<QTreeWidgetItem *> items;
    for (const Finding &f : r.findings) {
        auto *item = new QTreeWidgetItem(
            {QString::number(f.fileLine), kindLabel(f.kind), fromUtf8(f.message)});
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(f.fileLine));
        item->setToolTip(2, fromUtf8(f.message));
        items << item;
        if (f.fileLine >= 1 && f.fileLine <= marked.size())
            marked[static_cast<std::size_t>(f.fileLine - 1)] = true;
    }
    for (const std::uint64_t line : r.unlistedLines)
        if (line >= 1 && line <= marked.size())
            marked[static_cast<std::size_t>(line - 1)] = true;
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        if (r.unlisted[k] > 0)
            items << new QTreeWidgetItem(
                {QString(), kindLabel(static_cast<FindingKind>(k)),
                 tr("%1 more %2 are not listed")
                     .arg(r.unlisted[k])
                     .arg(fromUtf8(findingKindName(static_cast<FindingKind>(k))))});
    findings_->addTopLevelItems(items);
    edit_->setMarkedLines(std::move(marked));

    if (r.status != Inspection::Status::Inspected) {
        verdict_->setText(fromUtf8(r.error));
    } else {
        QString text =
            r.accepted ? tr("Accepted.") : tr("Refused: %1").arg(fromUtf8(kBadDataMessage));
        for (const auto &[mode, check] :
             {std::pair{&kClickRight, &r.clickRight}, std::pair{&kClickWrong, &r.clickWrong}})
            text += QLatin1Char(' ') + (check->canFormProblems
                                            ? tr("%1 can form problems.").arg(fromUtf8(mode->name))
                                            : fromUtf8(check->whyNot));
        text += QLatin1Char(' ') +
                tr("%1 right, %2 wrong, %3 of no kind; %4 findings; text %5%6.")
                    .arg(r.rightLines)
                    .arg(r.wrongLines)
                    .arg(r.noKindLines)
                    .arg(r.findings.size() +
                         std::accumulate(r.unlisted.begin(), r.unlisted.end(), std::uint64_t{0}))
                    .arg(fromUtf8(encodingName(r.encoding)))
                    .arg(result->holdsNul      ? tr(" (it holds a NUL character, which cannot be "
                                                         "saved: KEST4 would stop reading there)")
                         : result->savedAsUtf8 ? tr(" (it holds characters Windows-1252 cannot: "
                                                    "it would be saved as UTF-8)")
                                               : QString());
        verdict_->setText(text);
    }
    QPalette palette = verdict_->palette();
    const bool good = r.status == Inspection::Status::Inspected && r.playable();
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::Window,
                     good ? (dark ? QColor(0x1e, 0x4d, 0x2b) : QColor(0xd7, 0xf0, 0xdb))
                          : (dark ? QColor(0x5c, 0x1f, 0x1f) : QColor(0xf8, 0xd7, 0xd7)));
    verdict_->setPalette(palette);
    verdict_->setAccessibleDescription(verdict_->text());
    preview_->setCheck(result);
    preview_->setLine(edit_->currentLine());
    emit checkShown();
}

void SetEditor::goToFinding(QTreeWidgetItem *item) {
    if (!item)
        return;
    const qulonglong line = item->data(0, Qt::UserRole).toULongLong();
    if (line > 0)
        edit_->goToLine(static_cast<int>(line));
}

void SetEditor::nextFinding(int step) {
    const int count = findings_->topLevelItemCount();
    const int current = edit_->currentLine();
    QTreeWidgetItem *chosen = nullptr;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = findings_->topLevelItem(step > 0 ? i : count - 1 - i);
        const auto line = static_cast<int>(item->data(0, Qt::UserRole).toULongLong());
        if (line > 0 && (step > 0 ? line > current : line < current)) {
            chosen = item;
            break;
        }
    }
    if (!chosen)
        return;
    findings_->setCurrentItem(chosen);
    goToFinding(chosen);
}

void SetEditor::goToLineAsked() {
    bool ok = false;
    const int line = QInputDialog::getInt(this, tr("Go to Line"), tr("Line:"), edit_->currentLine(),
                                          1, edit_->blockCount(), 1, &ok);
    if (ok)
        edit_->goToLine(line);
}

void SetEditor::updateTitle() {
    setWindowTitle(
        (readOnly() ? tr("%1 (read-only)[*] - KEST4 Set Editor") : tr("%1[*] - KEST4 Set Editor"))
            .arg(nameOf(path_)));
    setWindowModified(edit_->document()->isModified() || markRemoved_);
}

void SetEditor::closeEvent(QCloseEvent *event) {
    if (!maybeKeep()) {
        event->ignore();
        return;
    }
    // A normal close: saved or discarded, nothing left to recover.
    forgetKeptText();
    event->accept();
}

} // namespace kest4

// kest4-edit's window: the text, the findings, the verdict, the preview, and
// the commands on them.

#include "SetEditor.h"

#include "FindBar.h"
#include "HelpViewer.h"
#include "PhraseFile.h"
#include "SetFile.h"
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

// The short name of a kind of finding, for the list's second column.
QString kindLabel(FindingKind kind) {
    // Gives each kind its label. A value outside these cases falls through to an empty string;
    // `showCheck` casts plain indexes below `kFindingKinds` to `FindingKind`, so every index it
    // uses needs a case here.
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

} // namespace

// Builds the widgets, the layout and the menus, ties the background check to the text, and sizes
// the window before it starts an empty set. The check source below is called only when a check
// starts, so it always reads the current `opened_` and text.
SetEditor::SetEditor(std::unique_ptr<EditorDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)), edit_(new SetTextEdit(this)),
      findings_(new QTreeWidget(this)), verdict_(new QLabel(this)), preview_(new SetPreview(this)),
      findBar_(new FindBar(edit_, this)), check_(new SetCheck(this)) {
    setObjectName(QStringLiteral("SetEditor"));
    makeLayout();
    makeActions();
    // A file that cannot be edited is checked as it is on disk.
    check_->setSource([this] {
        // A read-only file is checked by the text `opened_` holds, so edits made to the widget
        // cannot reach the verdict; otherwise the text shown in the editor is checked.
        return SetCheck::Snapshot{opened_,
                                  readOnly() ? fromUtf8(opened_->shownText()) : edit_->shownText()};
    });
    // Each change raises the check's generation, so a check still running on the older text has
    // its result dropped rather than shown.
    connect(edit_, &QPlainTextEdit::textChanged, check_, &SetCheck::request);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { discarded_ = false; });
    connect(check_, &SetCheck::checked, this, &SetEditor::showCheck);
    connect(check_, &SetCheck::started, this, [this] {
        // "Checking..." appears only until the first result; after that the old verdict stays up
        // while a new check runs, so the bar does not flicker on every pause in typing.
        if (!lastCheck_)
            verdict_->setText(tr("Checking..."));
    });
    connect(edit_, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { preview_->setLine(edit_->currentLine()); });
    // Keeps the `[*]` mark in the title in step with the document's modified flag.
    connect(edit_->document(), &QTextDocument::modificationChanged, this, &SetEditor::updateTitle);
    // The desktop's logout: asked about where the session manager lets the
    // editor ask, else the unsaved text is kept.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            // Nothing unsaved: the logout goes ahead without a question.
            if (!hasUnsavedText())
                return;
            const bool mayAsk = manager.allowsInteraction();
            // `sessionEnding` returning false cancels the logout; it is told whether it may ask,
            // so without leave it must decide alone.
            if (!sessionEnding(mayAsk))
                manager.cancel();
            // Interaction was granted and is now over; releasing lets the session manager go on to
            // other programs.
            if (mayAsk)
                manager.release();
        });
    // Room for the text, the findings and the preview's slots, within the
    // screen the window opens on.
    QSize size(1320, 820);
    // `screen()` may be null, and then the fixed size stands. Otherwise the size is capped at 95%
    // of the available area: for 1280x720 that is 1216x684, which is below 1320x820 in both
    // directions.
    if (const QScreen *shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.95);
    resize(size);
    // Runs after all the connections above, so any signals it raises reach the check, the title
    // and the preview.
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
    // The line and kind columns size to their contents; the finding text gets the remaining width.
    findings_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    findings_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Both signals lead to the line: a single click, or Enter on the keyboard.
    connect(findings_, &QTreeWidget::itemActivated, this, &SetEditor::goToFinding);
    connect(findings_, &QTreeWidget::itemClicked, this, &SetEditor::goToFinding);

    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setAccessibleName(tr("Verdict"));
    // Messages come from the checked file, so they are never taken as rich text.
    verdict_->setTextFormat(Qt::PlainText);
    verdict_->setWordWrap(true);
    verdict_->setMargin(6);
    // Needed for the Window colour that `showCheck` sets to be painted behind the verdict.
    verdict_->setAutoFillBackground(true);
    // The label can be reached with Tab, so its text can be read out by assistive tools.
    verdict_->setFocusPolicy(Qt::TabFocus);

    readOnlyNote_ = new QLabel(this);
    readOnlyNote_->setObjectName(QStringLiteral("readOnlyNote"));
    readOnlyNote_->setTextFormat(Qt::PlainText);
    readOnlyNote_->setWordWrap(true);
    readOnlyNote_->hide();
    statusBar()->addPermanentWidget(readOnlyNote_, 1);

    // Hidden until Find or Replace opens it.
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
    // The preview takes no extra width when the window grows; the text and findings side does.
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
    // Makes a menu entry with an object name, an optional shortcut (an empty sequence sets none)
    // and any callable as its slot, and returns the action for further setup.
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
        // `maybeKeep` returns true only when the current text may be left behind, whether saved,
        // discarded or unchanged.
        if (maybeKeep())
            newSet();
    });
    action(file, tr("&Open..."), "actionOpen", QKeySequence::Open, [this] {
        if (!maybeKeep())
            return;
        const QString name = dialogs_->openFileName(this);
        if (name.isEmpty())
            return;
        // `encodeName` gives the bytes of the name as the file system expects them.
        const std::string path = QFile::encodeName(name).toStdString();
        // Qt's dialog shows a name whose bytes are not UTF-8 with stand-ins
        // for them, and cannot give the bytes back; the command line can.
        if (name.contains(QChar::ReplacementCharacter) && !QFile::exists(name)) {
            dialogs_->error(this, tr("Cannot open the file \"%1\". Its name is not UTF-8, and "
                                     "this dialog cannot give its bytes back. Open it from the "
                                     "command line: kest4-edit FILE.")
                                      .arg(name));
            return;
        }
        openFile(path);
    });
    saveAction_ = action(file, tr("&Save"), "actionSave", QKeySequence::Save, [this] { save(); });
    QAction *saveAsAction =
        action(file, tr("Save &As..."), "actionSaveAs", QKeySequence::SaveAs, [this] { saveAs(); });
    // The platform's key, and Ctrl+Shift+S on every desktop (the generic
    // and KDE themes give Save As none of its own).
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    // Put first, so this is the shortcut the menu shows; the platform's own bindings remain as
    // alternatives.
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
    // `undoAvailable` and `redoAvailable` are emitted only when availability changes, so both
    // start disabled to match an empty history.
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
    // Long explanations read whole, or each line on one row of the screen.
    QAction *wrap = action(edit, tr("&Wrap Long Lines"), "actionWrapLines", {}, [this](bool on) {
        // `triggered` passes the checked state: checked wraps at the widget's width, unchecked
        // keeps each line on one row.
        edit_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    wrap->setCheckable(true);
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
    // The group makes the two modes exclusive, so checking one unchecks the other.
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
    // Keeps the menu in step with the preview's box: index 1 checks the wrong-click mode, any
    // other index the right-click mode.
    connect(preview_->modeBox(), &QComboBox::currentIndexChanged, this,
            [right, wrong](int index) { (index == 1 ? wrong : right)->setChecked(true); });
    action(preview, tr("Go to the &Preview"), "actionFocusPreview", QKeySequence(Qt::Key_F7),
           [this] { preview_->modeBox()->setFocus(Qt::ShortcutFocusReason); });

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    action(
        help, tr("&Writing a Set with the Editor"), "actionHelp", QKeySequence::HelpContents,
        [this] {
            // The help file is looked for next to the executable.
            HelpViewer::showContents(
                this,
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KEST4.HLP")),
                QStringLiteral("editor"));
        });
}

// Any recorded reason at all makes the file read-only.
bool SetEditor::readOnly() const {
    return !readOnlyReason_.empty();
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
        // The line is kept as data so that `goToFinding` and `nextFinding` can read it. Summary
        // rows store none and read back as 0, which both skip.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(f.fileLine));
        item->setToolTip(2, fromUtf8(f.message));
        items << item;
        if (f.fileLine >= 1 && f.fileLine <= marked.size())
            marked[static_cast<std::size_t>(f.fileLine - 1)] = true;
    }
    // Lines whose findings are not listed are still marked in the text.
    for (const std::uint64_t line : r.unlistedLines)
        if (line >= 1 && line <= marked.size())
            marked[static_cast<std::size_t>(line - 1)] = true;
    // One summary row per kind that has unlisted findings. With `unlisted[k]` at 3, the plural
    // sentence is used and `findingKindName` is given 3, giving "3 more ... are not listed".
    for (std::size_t k = 0; k < kFindingKinds; ++k)
        if (r.unlisted[k] > 0)
            items << new QTreeWidgetItem(
                {QString(), kindLabel(static_cast<FindingKind>(k)),
                 (r.unlisted[k] == 1 ? tr("%1 more %2 is not listed")
                                     : tr("%1 more %2 are not listed"))
                     .arg(r.unlisted[k])
                     .arg(fromUtf8(findingKindName(static_cast<FindingKind>(k), r.unlisted[k])))});
    findings_->addTopLevelItems(items);
    edit_->setMarkedLines(std::move(marked));

    // A file that could not be inspected shows only the error, with no counts.
    if (r.status != Inspection::Status::Inspected) {
        verdict_->setText(fromUtf8(r.error));
    } else {
        QString text =
            r.accepted ? tr("Accepted.") : tr("Refused: %1").arg(fromUtf8(kBadDataMessage));
        // One sentence per click mode: either that it can form problems, or why it cannot.
        for (const auto &[mode, check] :
             {std::pair{&kClickRight, &r.clickRight}, std::pair{&kClickWrong, &r.clickWrong}})
            text += QLatin1Char(' ') + (check->canFormProblems
                                            ? tr("%1 can form problems.").arg(fromUtf8(mode->name))
                                            : fromUtf8(check->whyNot));
        // Listed and unlisted findings together: 40 listed plus 12 unlisted reads "52 findings".
        const std::uint64_t findings =
            r.findings.size() +
            std::accumulate(r.unlisted.begin(), r.unlisted.end(), std::uint64_t{0});
        text += QLatin1Char(' ') +
                tr("%1 right, %2 wrong, %3 of no kind; %4; text %5%6.")
                    .arg(r.rightLines)
                    .arg(r.wrongLines)
                    .arg(r.noKindLines)
                    .arg(findings == 1 ? tr("1 finding") : tr("%1 findings").arg(findings))
                    .arg(fromUtf8(encodingName(r.encoding)))
                    .arg(result->holdsNul      ? tr(" (it holds a NUL character, which cannot be "
                                                         "saved: KEST4 would stop reading there)")
                         : result->savedAsUtf8 ? tr(" (it holds characters Windows-1252 cannot: "
                                                    "it would be saved as UTF-8)")
                                               : QString());
        verdict_->setText(text);
    }
    QPalette palette = verdict_->palette();
    // Green only when the file was inspected and is playable; red otherwise, including when it
    // could not be inspected.
    const bool good = r.status == Inspection::Status::Inspected && r.playable();
    // A window colour with lightness below 128 counts as a dark theme and gets the darker pair of
    // colours.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::Window,
                     good ? (dark ? QColor(0x1e, 0x4d, 0x2b) : QColor(0xd7, 0xf0, 0xdb))
                          : (dark ? QColor(0x5c, 0x1f, 0x1f) : QColor(0xf8, 0xd7, 0xd7)));
    verdict_->setPalette(palette);
    // Assistive tools read the same words the label shows.
    verdict_->setAccessibleDescription(verdict_->text());
    preview_->setCheck(result);
    // Sent after the new result, so the preview shows the cursor's line as this check sees it.
    preview_->setLine(edit_->currentLine());
    emit checkShown();
}

void SetEditor::goToFinding(QTreeWidgetItem *item) {
    if (!item)
        return;
    // Summary rows hold no line and give 0 here, so clicking them moves nothing.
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
    // Selects the row as well, so the list shows which finding the cursor jumped to.
    findings_->setCurrentItem(chosen);
    goToFinding(chosen);
}

void SetEditor::goToLineAsked() {
    bool ok = false;
    // Starts at the current line and allows only 1 to the block count; a cancelled dialog leaves
    // `ok` false.
    const int line = QInputDialog::getInt(this, tr("Go to Line"), tr("Line:"), edit_->currentLine(),
                                          1, edit_->blockCount(), 1, &ok);
    if (ok)
        edit_->goToLine(line);
}

void SetEditor::updateTitle() {
    setWindowTitle(
        (readOnly() ? tr("%1 (read-only)[*] - KEST4 Set Editor") : tr("%1[*] - KEST4 Set Editor"))
            .arg(nameOf(path_)));
    // `markRemoved_` marks the window modified even when the document's own flag is clear.
    setWindowModified(edit_->document()->isModified() || markRemoved_);
}

void SetEditor::closeEvent(QCloseEvent *event) {
    // The user chose to stay, or a save failed: the window remains open.
    if (!maybeKeep()) {
        event->ignore();
        return;
    }
    // A normal close: saved or discarded, nothing left to recover.
    forgetKeptText();
    event->accept();
}

} // namespace kest4

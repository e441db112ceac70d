// kest4-edit's window and its set's file: opening, keeping what a forced
// end would lose, and saving, with the questions each may need.

#include "SetEditor.h"

#include "Recovery.h"

#include "PhraseFile.h"
#include "SetFile.h"
#include "SetTextEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTextCursor>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace kest4 {

namespace {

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

} // namespace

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
    if (!readSetFile(path, bytes, why)) {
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
        const std::string absolute = absoluteName(path_);
        keptName = !absolute.empty() && QDir::cleanPath(QFileInfo(name).absoluteFilePath()) ==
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
    const std::string absolute = absoluteName(path);
    return !absolute.empty() && absolute == absoluteName(path_);
}

bool SetEditor::holdsTheSavedBytes(const std::string &path) const {
    std::string bytes;
    QString why;
    return readSetFile(path, bytes, why) && std::hash<std::string>{}(bytes) == savedHash_;
}

std::optional<bool> SetEditor::askAboutTheName(const std::string &path, const FileStamp &onDisk,
                                               bool link) {
    switch (
        dialogs_->nameReplaced(this, nameOf(path), fromUtf8(link ? onDisk.leadsTo : path), link)) {
    case EditorDialogs::Answer::SaveToName:
        return std::nullopt;
    case EditorDialogs::Answer::Reload:
        if (!link)
            openFile(path_);
        return false;
    case EditorDialogs::Answer::SaveAs:
        return saveAs();
    default:
        return false;
    }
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
            if (const std::optional<bool> instead =
                    askAboutTheName(path, *onDisk, change == DiskChange::Relinked))
                return *instead;
            options.followLinks = false;
        } else if (change == DiskChange::Replaced) {
            options.followLinks = false;
        }
        options.newFileMode = stamp_->mode;
    } else if (path == path_ && onDisk) {
        // A set not yet on disk, whose name another program has taken since.
        if (const std::optional<bool> instead = askAboutTheName(path, *onDisk, onDisk->isLink))
            return *instead;
        options.followLinks = false;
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

} // namespace kest4

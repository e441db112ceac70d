// The set editor's window offscreen, as a teacher uses it: typing, the
// findings and their lines, the preview, saving, and what it never does.
#include "../FileSnapshot.h"
#include "EndSignals.h"
#include "Inspection.h"
#include "PhraseLabel.h"
#include "SetEditor.h"
#include "SetPreview.h"
#include "SetTextEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTreeWidget>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kest4;

namespace {

// Answers the editor's questions from a script and keeps what it was told.
class FakeDialogs : public EditorDialogs {
public:
    struct Script {
        Answer unsaved = Answer::Cancel;
        Answer changed = Answer::Cancel;
        Answer encode = Answer::Cancel;
        Answer replaced = Answer::Cancel;
        Answer recovery = Answer::Cancel;
        QString saveName;
        QString openName;
        QStringList asked;
        QStringList errors;
    };
    explicit FakeDialogs(Script *script) : s_(script) {}
    Answer unsavedChanges(QWidget *, const QString &name) override {
        s_->asked << "unsaved " + name;
        return s_->unsaved;
    }
    Answer changedOnDisk(QWidget *, const QString &name, bool gone) override {
        s_->asked << (gone ? "gone " : "changed ") + name;
        return s_->changed;
    }
    Answer nameReplaced(QWidget *, const QString &name, const QString &leadsTo,
                        bool link) override {
        s_->asked << (link ? "link " + name + " -> " + leadsTo : "replaced " + name);
        return s_->replaced;
    }
    Answer recoveryFound(QWidget *, const QString &name) override {
        s_->asked << "recovery " + name;
        return s_->recovery;
    }
    Answer cannotEncode(QWidget *, const QString &what) override {
        s_->asked << "encode " + what;
        return s_->encode;
    }
    void error(QWidget *, const QString &text) override { s_->errors << text; }
    QString openFileName(QWidget *) override { return s_->openName; }
    // "=" answers the name suggested, as a teacher who only presses Save;
    // "=full" gives it back as Qt's dialog does, in full.
    QString saveFileName(QWidget *, const QString &suggested) override {
        return s_->saveName == "="       ? suggested
               : s_->saveName == "=full" ? QFileInfo(suggested).absoluteFilePath()
                                         : s_->saveName;
    }

private:
    Script *s_;
};

// Types text as keys, a line break as Return, a character beyond ASCII as
// a key that types it.
void type(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void write(const QString &path, const QByteArray &bytes) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

QAction *actionNamed(SetEditor &editor, const char *name) {
    return editor.findChild<QAction *>(QString::fromLatin1(name));
}

// Waits until the editor shows a check of the text as it stands.
bool checked(SetEditor &editor) {
    QSignalSpy shown(&editor, &SetEditor::checkShown);
    if (editor.lastCheck() && !editor.check()->running() &&
        editor.lastCheck()->generation == editor.check()->generation())
        return true;
    return shown.wait(10000) ||
           (editor.lastCheck() && editor.lastCheck()->generation == editor.check()->generation());
}

QStringList findingLines(SetEditor &editor) {
    QStringList lines;
    for (int i = 0; i < editor.findingsList()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = editor.findingsList()->topLevelItem(i);
        lines << item->text(0) + ": " + item->text(1);
    }
    return lines;
}

const QByteArray kSet = "; a set\r\n"
                        "rThe dog wagged its tail.|\r\n"
                        "wThe dog wagged it's tail.|it's = it is\r\n"
                        "wThe dogs wagged there tails.|their\r\n"
                        "wThe dog wag its tail.|wagged\r\n"
                        "rShe went to the concert.\r\n"
                        "wShe goed to the concert.|went\r\n"
                        "rThey came by bus.\r\n"
                        "wThey come yesterday by bus.|came\r\n";

} // namespace

class TestSetEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typingShowsAFindingThatLeadsToItsLine();
    void previewShowsTheCursorsPhraseInEitherMode();
    void previewDrawsALongPhraseAsTheDrillDoes();
    void savingKeepsTheLinesNotTouched_data();
    void savingKeepsTheLinesNotTouched();
    void aFailedSaveKeepsFileAndText();
    void aFileChangedOnDiskIsNotOverwrittenUnasked();
    void saveAsKeepsANameThatIsNotUtf8_data();
    void saveAsKeepsANameThatIsNotUtf8();
    void charactersWindows1252CannotHold_data();
    void charactersWindows1252CannotHold();
    void aTextThatWouldReadBackOtherwise();
    void theByteOrderMarkCanBeRemoved();
    void aNulIsNeverSaved_data();
    void aNulIsNeverSaved();
    void unsavedChangesAreAskedAbout();
    void filesThatCannotBeOpenedAreRefusedInWords_data();
    void filesThatCannotBeOpenedAreRefusedInWords();
    void filesThatCannotBeKeptWholeAreReadOnly_data();
    void filesThatCannotBeKeptWholeAreReadOnly();
    void theEditorAndTheCheckerAgree_data();
    void theEditorAndTheCheckerAgree();
    void helpOpensAtTheEditorsSection();
    void writesNothingButTheSavedFile();
    void aNameThatLeadsElsewhereIsNeverWrittenThrough_data();
    void aNameThatLeadsElsewhereIsNeverWrittenThrough();
    void aChangeThatKeepsTheBytesIsNotAskedAbout();
    void saveAsOntoTheOpenFileAsksAsSaveDoes();
    void theStatusBarSaysHowTheSetWasSaved_data();
    void theStatusBarSaysHowTheSetWasSaved();
    void unsavedTextKeptIsOfferedAtTheNextOpen_data();
    void unsavedTextKeptIsOfferedAtTheNextOpen();
    void theSessionsEndAsksOrKeepsTheText_data();
    void theSessionsEndAsksOrKeepsTheText();
    void theWindowTakenAwayIsToldByXsDestroyNotify();
    void aNewSetsTextIsKeptInTheStateFolderAndOffered();
    void textDiscardedIsNotKeptAgain();
    void aNameThatIsNoFileYetIsMadeOnSave();
    void saveAsHasCtrlShiftSOnEveryDesktop();
    void pastedTextIsNeverReadAsMarkup_data();
    void pastedTextIsNeverReadAsMarkup();
    void noTwoMnemonicsAlikeInTheWindow();
    void everyLineWithAFindingIsMarked();
    void theFindBarFitsTheWindow();
    void aNameTheOpenDialogCannotGiveBackIsExplained();
    void longLinesWrapOnlyWhenAsked();

private:
    QTemporaryDir home_;
    QTemporaryDir dir_;
    FakeDialogs::Script script_;
    std::unique_ptr<SetEditor> editor_;
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    SetEditor &open(const QString &file) {
        editor_ = std::make_unique<SetEditor>(std::make_unique<FakeDialogs>(&script_));
        editor_->check()->setDelay(50);
        editor_->show();
        if (!file.isEmpty())
            editor_->openFile(QFile::encodeName(file).toStdString());
        return *editor_;
    }
};

void TestSetEditor::initTestCase() {
    QVERIFY(home_.isValid());
    for (const char *folder :
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(folder, QFile::encodeName(home_.path()));
}

void TestSetEditor::init() {
    script_ = {};
    editor_.reset();
}

void TestSetEditor::typingShowsAFindingThatLeadsToItsLine() {
    write(path("set.txt"), kSet);
    SetEditor &editor = open(path("set.txt"));
    QVERIFY(checked(editor));
    QCOMPARE(findingLines(editor), QStringList{});
    QVERIFY(editor.verdictBar()->text().startsWith("Accepted."));
    // A line typed at the end: a capital kind letter.
    editor.textEdit()->moveCursor(QTextCursor::End);
    type(editor.textEdit(), "\nRA capital letter.");
    QVERIFY(checked(editor));
    // The file's last line break is not a line of its own: the new line is line 10.
    QCOMPARE(findingLines(editor), QStringList{"10: no kind"});
    QVERIFY2(editor.verdictBar()->text().contains("; 1 finding;"),
             qPrintable(editor.verdictBar()->text()));
    QVERIFY(editor.findingsList()->topLevelItem(0)->text(2).contains("capital 'R'"));
    // A click on it puts the cursor on its line.
    editor.textEdit()->moveCursor(QTextCursor::Start);
    QTreeWidget *list = editor.findingsList();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(editor.textEdit()->currentLine(), 10);
    QVERIFY(editor.textEdit()->hasFocus());
}

void TestSetEditor::previewShowsTheCursorsPhraseInEitherMode() {
    write(path("set.txt"), kSet);
    SetEditor &editor = open(path("set.txt"));
    QVERIFY(checked(editor));
    SetPreview *preview = editor.preview();
    const auto shown = [&] {
        QStringList phrases;
        // A phrase shown whole is the label's text; one cut, its tooltip.
        for (int slot = 0; slot < 4; ++slot) {
            const PhraseLabel *label = preview->slotLabel(slot);
            phrases << (label->toolTip().isEmpty() ? label->text() : label->toolTip());
        }
        return phrases;
    };
    for (const char *mode : {"actionClickRight", "actionClickWrong"}) {
        actionNamed(editor, mode)->trigger();
        QCOMPARE(preview->modeBox()->currentIndex(),
                 mode == QByteArray("actionClickWrong") ? 1 : 0);
        for (int line : {3, 6}) {
            editor.textEdit()->goToLine(line);
            for (int round = 0; round < 5; ++round) {
                actionNamed(editor, "actionAnotherProblem")->trigger();
                const QStringList phrases = shown();
                const QString phrase =
                    line == 3 ? "The dog wagged it's tail." : "She went to the concert.";
                QVERIFY2(phrases.contains(phrase), qPrintable(phrases.join(" / ")));
                QVERIFY2(
                    preview->note()->text().startsWith(QString("Line %1 stands in slot").arg(line)),
                    qPrintable(preview->note()->text()));
                // One faultless phrase among three faulty ones, or the reverse.
                int right = 0;
                for (const QString &p : phrases)
                    right += kSet.contains("r" + p.toUtf8());
                QCOMPARE(right, mode == QByteArray("actionClickRight") ? 1 : 3);
            }
        }
    }
}

void TestSetEditor::previewDrawsALongPhraseAsTheDrillDoes() {
    const QByteArray longPhrase = "r" + QByteArray("a very long phrase ").repeated(40) + "\n";
    write(path("long.txt"), kSet + longPhrase);
    SetEditor &editor = open(path("long.txt"));
    QVERIFY(checked(editor));
    QVERIFY2(findingLines(editor).contains("10: cut in its slot"),
             qPrintable(findingLines(editor).join('\n')));
    actionNamed(editor, "actionClickRight")->trigger();
    editor.textEdit()->goToLine(10);
    QVERIFY2(editor.preview()->note()->text().contains("cuts it"),
             qPrintable(editor.preview()->note()->text()));
    // The slot that holds it is the drill's: the phrase drawn in the
    // smallest type, its whole text the tooltip.
    PhraseLabel *slot = nullptr;
    for (int s = 0; s < 4; ++s)
        if (editor.preview()->slotLabel(s)->toolTip().startsWith("a very long phrase"))
            slot = editor.preview()->slotLabel(s);
    QVERIFY(slot);
    const std::unique_ptr<PhraseLabel> fresh(makePhraseLabel(nullptr));
    QVERIFY(slot->font().pixelSize() < fresh->font().pixelSize());
}

void TestSetEditor::savingKeepsTheLinesNotTouched_data() {
    // A file, and what it is once its third line has a "z" typed at its end.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("mixed line ends, a tab, no break at the end")
        << QByteArray("; header\r\nrOne.\r\nwTwo.|x\nrThree\t3.\r\nwFour.|y")
        << QByteArray("; header\r\nrOne.\r\nwTwo.|xz\nrThree\t3.\r\nwFour.|y");
    QTest::newRow("no-break spaces in Windows-1252")
        << QByteArray("rSee\xA0you.\nwSee\xA0ya.|x\nwTwo\xA0\xA0spaces.|y\nr\xE9t\xE9\n")
        << QByteArray("rSee\xA0you.\nwSee\xA0ya.|x\nwTwo\xA0\xA0spaces.|yz\nr\xE9t\xE9\n");
    QTest::newRow("a no-break space and a line separator in UTF-8")
        << QByteArray("rSee\xC2\xA0you.\nwA\xE2\x80\xA8"
                      "B.|x\nwC.|y\n")
        << QByteArray("rSee\xC2\xA0you.\nwA\xE2\x80\xA8"
                      "B.|x\nwC.|yz\n");
}

void TestSetEditor::savingKeepsTheLinesNotTouched() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    write(path("keep.txt"), bytes);
    SetEditor &editor = open(path("keep.txt"));
    editor.textEdit()->goToLine(3);
    editor.textEdit()->moveCursor(QTextCursor::EndOfLine);
    type(editor.textEdit(), "z");
    QVERIFY(editor.save());
    QCOMPARE(readAll(path("keep.txt")), saved);
    QVERIFY(!editor.textEdit()->document()->isModified());
    QCOMPARE(script_.errors, QStringList{});
}

void TestSetEditor::aFailedSaveKeepsFileAndText() {
    write(path("fails.txt"), kSet);
    SetEditor &editor = open(path("fails.txt"));
    type(editor.textEdit(), "; changed\n");
    // The folder gone from under it.
    script_.saveName = dir_.filePath("gone/fails.txt");
    QVERIFY(!editor.saveAs());
    QCOMPARE(script_.errors.size(), 1);
    QVERIFY2(script_.errors.constFirst().contains("Nothing was written"),
             qPrintable(script_.errors.constFirst()));
    QVERIFY(editor.textEdit()->document()->isModified());
    QVERIFY(editor.textEdit()->toPlainText().startsWith("; changed\n"));
    QCOMPARE(readAll(path("fails.txt")), kSet);
    QCOMPARE(QFile::encodeName(path("fails.txt")).toStdString(), editor.path());
}

void TestSetEditor::aFileChangedOnDiskIsNotOverwrittenUnasked() {
    write(path("changed.txt"), kSet);
    SetEditor &editor = open(path("changed.txt"));
    type(editor.textEdit(), "; mine\n");
    const QByteArray theirs = kSet + "rAdded by another program.\n";
    write(path("changed.txt"), theirs);
    script_.changed = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.save());
    QCOMPARE(script_.asked.size(), 1);
    QCOMPARE(readAll(path("changed.txt")), theirs);
    script_.changed = EditorDialogs::Answer::Overwrite;
    QVERIFY(editor.save());
    QVERIFY(readAll(path("changed.txt")).startsWith("; mine\r\n"));

    // Deleted by another program: said so, not "changed", and saved again
    // only when the teacher says so.
    type(editor.textEdit(), "; again\n");
    QVERIFY(QFile::remove(path("changed.txt")));
    script_.asked.clear();
    script_.changed = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.save());
    QCOMPARE(script_.asked, QStringList{"gone " + path("changed.txt")});
    QVERIFY(!QFile::exists(path("changed.txt")));
    QVERIFY(editor.textEdit()->document()->isModified());
    script_.changed = EditorDialogs::Answer::Overwrite;
    QVERIFY(editor.save());
    QVERIFY(readAll(path("changed.txt")).contains("; again\r\n"));
}

void TestSetEditor::saveAsKeepsANameThatIsNotUtf8_data() {
    QTest::addColumn<bool>("relative");
    QTest::newRow("the name as suggested") << false;
    QTest::newRow("opened by a relative name, given back in full") << true;
}

void TestSetEditor::saveAsKeepsANameThatIsNotUtf8() {
    QFETCH(bool, relative);
    // A Latin-1 name: its bytes cannot be made again from the name shown.
    const QByteArray name = QFile::encodeName(dir_.path()) + "/caf\xE9.txt";
    std::ofstream(name.toStdString(), std::ios::binary) << kSet.toStdString();
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(here); });
    const std::string opened = relative ? std::string("caf\xE9.txt") : name.toStdString();
    editor_ = std::make_unique<SetEditor>(std::make_unique<FakeDialogs>(&script_));
    QVERIFY(editor_->openFile(opened));
    type(editor_->textEdit(), "; edited\n");
    script_.saveName = relative ? "=full" : "=";
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(editor_->saveAs());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), before);
    std::ifstream in(name.toStdString(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY(QByteArray::fromStdString(saved).startsWith("; edited\r\n"));
    QCOMPARE(editor_->path(), opened);
    QCOMPARE(script_.asked, QStringList{});
    // Qt cannot name it to remove it with the folder.
    ::unlink(name.constData());
}

void TestSetEditor::charactersWindows1252CannotHold_data() {
    QTest::addColumn<bool>("asUtf8");
    QTest::newRow("saved as UTF-8") << true;
    QTest::newRow("gone back") << false;
}

void TestSetEditor::charactersWindows1252CannotHold() {
    QFETCH(bool, asUtf8);
    const QByteArray bytes = "rCaf\xE9 au lait.\nwCaf\xE9 o lait.|au\n";
    write(path("cp.txt"), bytes);
    SetEditor &editor = open(path("cp.txt"));
    editor.textEdit()->moveCursor(QTextCursor::End);
    type(editor.textEdit(), QString::fromUtf8("\nr5 \u20AC \u2192 6"));
    script_.encode = asUtf8 ? EditorDialogs::Answer::SaveAsUtf8 : EditorDialogs::Answer::Cancel;
    QCOMPARE(editor.save(), asUtf8);
    QCOMPARE(script_.asked.size(), 1);
    QVERIFY2(script_.asked.constFirst().contains(QString::fromUtf8("\"\u2192\" on line 3")),
             qPrintable(script_.asked.constFirst()));
    QVERIFY(!script_.asked.constFirst().contains(QString::fromUtf8("\"\u20AC\"")));
    if (asUtf8) {
        QCOMPARE(readAll(path("cp.txt")), QByteArray("rCaf\xC3\xA9 au lait.\nwCaf\xC3\xA9 o "
                                                     "lait.|au\nr5 \xE2\x82\xAC \xE2\x86\x92 6\n"));
    } else {
        QCOMPARE(readAll(path("cp.txt")), bytes);
        QVERIFY(editor.textEdit()->document()->isModified());
    }
}

void TestSetEditor::aTextThatWouldReadBackOtherwise() {
    // "CafÃ©" in Windows-1252 is the bytes of "Café" in UTF-8: once the one
    // byte that is not UTF-8 is deleted, the drill would read the file as
    // UTF-8 and show "Café". The save says so and offers UTF-8.
    const QByteArray bytes = "rCaf\xC3\xA9 \xE9\nwx|y\n";
    write(path("back.txt"), bytes);
    SetEditor &editor = open(path("back.txt"));
    editor.textEdit()->goToLine(1);
    editor.textEdit()->moveCursor(QTextCursor::EndOfLine);
    QTest::keyClick(editor.textEdit(), Qt::Key_Backspace);
    QTest::keyClick(editor.textEdit(), Qt::Key_Backspace);
    script_.encode = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.save());
    QCOMPARE(script_.asked.size(), 1);
    QCOMPARE(readAll(path("back.txt")), bytes);
    script_.encode = EditorDialogs::Answer::SaveAsUtf8;
    QVERIFY(editor.save());
    QCOMPARE(readAll(path("back.txt")), QByteArray("rCaf\xC3\x83\xC2\xA9\nwx|y\n"));
}

void TestSetEditor::theByteOrderMarkCanBeRemoved() {
    // The drill reads the mark as text: the first line has no kind. The
    // checker says to save without it, and the editor, which hides it, can.
    const QByteArray body = "rOne.|a\r\nwTwo.|b\r\nwThree.|c\r\nwFour.|d";
    write(path("bom.txt"), "\xEF\xBB\xBF" + body);
    SetEditor &editor = open(path("bom.txt"));
    QVERIFY(checked(editor));
    QCOMPARE(findingLines(editor), QStringList{"1: no kind"});
    QVERIFY(editor.findingsList()->topLevelItem(0)->text(2).contains("byte-order mark"));
    QAction *remove = actionNamed(editor, "actionRemoveByteOrderMark");
    QVERIFY(remove->isEnabled());
    remove->trigger();
    QVERIFY(!remove->isEnabled());
    QVERIFY(editor.isWindowModified());
    QVERIFY(checked(editor));
    QCOMPARE(findingLines(editor), QStringList{});
    // An edit undone leaves it unsaved still, and closing asks.
    type(editor.textEdit(), "x");
    editor.textEdit()->undo();
    QVERIFY(editor.isWindowModified());
    script_.unsaved = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.close());
    QCOMPARE(script_.asked.size(), 1);
    QVERIFY(editor.save());
    QCOMPARE(readAll(path("bom.txt")), body);
    QVERIFY(!editor.isWindowModified());
    QVERIFY(!remove->isEnabled());

    // A file without one, or one that is read-only, offers nothing.
    write(path("plain.txt"), body);
    QVERIFY(editor.openFile(QFile::encodeName(path("plain.txt")).toStdString()));
    QVERIFY(!remove->isEnabled());
    write(path("nul.txt"), "\xEF\xBB\xBF" + body + QByteArray("\0", 1));
    QVERIFY(editor.openFile(QFile::encodeName(path("nul.txt")).toStdString()));
    QVERIFY(editor.readOnly());
    QVERIFY(!remove->isEnabled());
}

void TestSetEditor::aNulIsNeverSaved_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << QByteArray("rOne.\nwTwo.|x\n");
    QTest::newRow("Windows-1252") << QByteArray("rOn\xE9.\nwTwo.|x\n");
}

void TestSetEditor::aNulIsNeverSaved() {
    // A NUL pasted in: the drill would stop reading the file there, in any
    // encoding, so saving as UTF-8 is no way out and is not offered.
    QFETCH(QByteArray, bytes);
    write(path("nul.txt"), bytes);
    SetEditor &editor = open(path("nul.txt"));
    script_.encode = EditorDialogs::Answer::SaveAsUtf8;
    editor.textEdit()->goToLine(2);
    editor.textEdit()->moveCursor(QTextCursor::EndOfBlock);
    editor.textEdit()->insertPlainText(QString(QChar(0)) + "rest");
    // The verdict bar says so before any save, and does not promise UTF-8.
    QVERIFY(checked(editor));
    QVERIFY2(editor.verdictBar()->text().contains("NUL character, which cannot be saved") &&
                 !editor.verdictBar()->text().contains("UTF-8"),
             qPrintable(editor.verdictBar()->text()));
    QVERIFY(!editor.save());
    QCOMPARE(readAll(path("nul.txt")), bytes);
    QCOMPARE(script_.asked, QStringList{});
    QCOMPARE(script_.errors.size(), 1);
    QVERIFY2(script_.errors[0].contains("NUL") && script_.errors[0].contains("line 2, column 8"),
             qPrintable(script_.errors[0]));
    QVERIFY(!script_.errors[0].contains("Windows-1252"));
    QVERIFY(editor.isWindowModified());
}

void TestSetEditor::unsavedChangesAreAskedAbout() {
    write(path("ask.txt"), kSet);
    SetEditor &editor = open(path("ask.txt"));
    type(editor.textEdit(), "x");
    script_.unsaved = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.close());
    QVERIFY(editor.isVisible());
    actionNamed(editor, "actionNew")->trigger();
    QVERIFY(editor.textEdit()->toPlainText().startsWith("x"));
    script_.unsaved = EditorDialogs::Answer::Discard;
    QVERIFY(editor.close());
    QCOMPARE(script_.asked.size(), 3);
    QCOMPARE(readAll(path("ask.txt")), kSet);
}

void TestSetEditor::filesThatCannotBeKeptWholeAreReadOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("finding"); // one the check gives on the file as it is
    QTest::newRow("a NUL byte") << QByteArray("rOne.\nwTwo.|x\0rest\n", 19) << "2: text ends";
    QTest::newRow("a paragraph separator")
        << QByteArray("rOne.\nwTwo\xE2\x80\xA9three.\nwTwo.\n") << "3: no explanation";
    // The editing area takes these two for the edges of a frame and breaks
    // the line there: saved, the character would be gone and a line more.
    QTest::newRow("U+FDD0 in UTF-8")
        << QByteArray("rOne.\nwTwo\xEF\xB7\x90three.\nwTwo.\n") << "3: no explanation";
    QTest::newRow("U+FDD1 in UTF-8")
        << QByteArray("rOne.\nwTwo\xEF\xB7\x91three.\nwTwo.\n") << "3: no explanation";
}

void TestSetEditor::filesThatCannotBeOpenedAreRefusedInWords_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Sparse: the size is there, the disk blocks are not.
    QTest::newRow("larger than the editor opens") << "large"
                                                  << "larger than 64 MiB";
    QTest::newRow("a folder") << "folder"
                              << "not a regular file";
    QTest::newRow("a FIFO, which would never end") << "fifo"
                                                   << "not a regular file";
    QTest::newRow("not there") << "none"
                               << "No such file";
}

void TestSetEditor::filesThatCannotBeOpenedAreRefusedInWords() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString name = path("refused.txt");
    const QByteArray bytes = QFile::encodeName(name);
    if (kind == "large") {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize((qint64{64} << 20) + 1));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(name));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(bytes.constData(), 0600), 0);
    }
    SetEditor &editor = open(QString());
    editor.textEdit()->setPlainText("rKept.");
    QVERIFY(!editor.openFile(bytes.toStdString()));
    QCOMPARE(script_.errors.size(), 1);
    QVERIFY2(script_.errors[0].startsWith("Cannot open the file \"" + name + "\". ") &&
                 script_.errors[0].contains(reason),
             qPrintable(script_.errors[0]));
    // What was open stays open.
    QCOMPARE(editor.textEdit()->toPlainText(), QString("rKept."));
    QVERIFY(editor.path().empty());
    QDir(name).removeRecursively();
    QFile::remove(name);
}

void TestSetEditor::filesThatCannotBeKeptWholeAreReadOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, finding);
    write(path("whole.txt"), bytes);
    SetEditor &editor = open(path("whole.txt"));
    QVERIFY(editor.readOnly());
    QVERIFY(editor.textEdit()->isReadOnly());
    QVERIFY(!actionNamed(editor, "actionSave")->isEnabled());
    // Why, for as long as it lasts: a menu's tip passing over the status bar
    // does not take it away; and the title says so.
    const auto *note = editor.findChild<QLabel *>("readOnlyNote");
    QVERIFY(note && note->isVisible() && note->text().startsWith("Read only: "));
    QCOMPARE(note->textFormat(), Qt::PlainText);
    editor.statusBar()->showMessage("Saves the set");
    editor.statusBar()->clearMessage();
    QVERIFY(note->isVisible() && note->text().startsWith("Read only: "));
    QVERIFY(editor.windowTitle().contains("(read-only)"));
    QVERIFY(!editor.save());
    // Nor does replacing change it: one by one or all at once.
    const QString shown = editor.textEdit()->shownText();
    actionNamed(editor, "actionReplace")->trigger();
    editor.findChild<QLineEdit *>("findText")->setText("w");
    editor.findChild<QLineEdit *>("replaceText")->setText("r");
    for (const char *button : {"&Replace", "&Replace", "Replace a&ll"})
        for (QPushButton *b : editor.findChildren<QPushButton *>())
            if (b->text() == button)
                b->click();
    QCOMPARE(editor.textEdit()->shownText(), shown);
    QVERIFY(!editor.isWindowModified());
    QVERIFY(checked(editor));
    QVERIFY2(findingLines(editor).contains(finding), qPrintable(findingLines(editor).join('\n')));
    QCOMPARE(readAll(path("whole.txt")), bytes);
    // Another set, that can be edited: the note and the title's word go.
    write(path("plain.txt"), kSet);
    QVERIFY(editor.openFile(QFile::encodeName(path("plain.txt")).toStdString()));
    QVERIFY(!note->isVisible());
    QVERIFY(!editor.windowTitle().contains("read-only"));
}

void TestSetEditor::theEditorAndTheCheckerAgree_data() {
    QTest::addColumn<QString>("file");
    for (const QString &folder : {QString(KEST4_CHECKER_FIXTURES), QString(KEST4_WINDOW_FIXTURES),
                                  QString(KEST4_FUZZ_SEEDS), QString(KEST4_DATA)}) {
        const QDir d(folder);
        for (const QString &name : d.entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << d.filePath(name);
    }
}

void TestSetEditor::theEditorAndTheCheckerAgree() {
    // What the editor shows of a file just opened is what kest4-check says of it.
    QFETCH(QString, file);
    SetEditor &editor = open(file);
    QVERIFY(checked(editor));
    const Inspection expected = inspectFile(QFile::encodeName(file).toStdString());
    const Inspection &shown = editor.lastCheck()->inspection;
    QCOMPARE(shown.findings.size(), expected.findings.size());
    for (std::size_t i = 0; i < expected.findings.size(); ++i) {
        QCOMPARE(shown.findings[i].fileLine, expected.findings[i].fileLine);
        QCOMPARE(shown.findings[i].message, expected.findings[i].message);
    }
    QCOMPARE(shown.unlisted, expected.unlisted);
    QCOMPARE(shown.accepted, expected.accepted);
    QCOMPARE(shown.rightLines, expected.rightLines);
    QCOMPARE(shown.wrongLines, expected.wrongLines);
    QCOMPARE(shown.encoding, expected.encoding);
    QCOMPARE(editor.findingsList()->topLevelItemCount() >= int(expected.findings.size()), true);
}

void TestSetEditor::helpOpensAtTheEditorsSection() {
    // The build puts the help file beside this test; without it the help
    // would say so in a message box that waits for a click.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/KEST4.HLP"));
    SetEditor &editor = open(QString());
    actionNamed(editor, "actionHelp")->trigger();
    QTextBrowser *browser = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer" && w->isVisible())
            browser = w->findChild<QTextBrowser *>("HelpBrowser");
    QVERIFY(browser);
    QVERIFY(browser->toPlainText().contains("Writing a set with the editor"));
    // Scrolled down to that section, past the contents at the top.
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    const QTextCursor top = browser->cursorForPosition(QPoint(5, 5));
    QVERIFY2(top.block().text().contains("Writing a set with the editor") ||
                 top.block().text().contains("KEST4 Set Editor"),
             qPrintable(top.block().text()));
    browser->window()->close();
}

void TestSetEditor::writesNothingButTheSavedFile() {
    // Home and the configuration folders are this test's own (set before
    // anything of Qt's looked at them): nothing may appear there.
    const QStringList home = kest4::test::snapshot(qEnvironmentVariable("HOME"));
    const QDir folder(dir_.path());
    const auto entries = [&] {
        return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
    };
    write(path("only.txt"), kSet);
    const QStringList before = entries();
    {
        SetEditor &editor = open(path("only.txt"));
        type(editor.textEdit(), "; edited\n");
        QVERIFY(checked(editor));
        QVERIFY(editor.save());
        actionNamed(editor, "actionFind")->trigger();
        actionNamed(editor, "actionSaveAs")->trigger(); // the fake's empty name: nothing saved
        editor_.reset();
    }
    QCOMPARE(kest4::test::snapshot(qEnvironmentVariable("HOME")), home);
    QCOMPARE(entries(), before);
    QVERIFY(readAll(path("only.txt")).startsWith("; edited\r\n"));
}

// The name made a link to another file, or another file put in its place,
// since the set was opened: asked about in those words, and never written
// through the link.
void TestSetEditor::aNameThatLeadsElsewhereIsNeverWrittenThrough_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("setHolds"); // "mine", "theirs", "link"
    using A = EditorDialogs::Answer;
    QTest::newRow("a link, cancelled") << "link" << int(A::Cancel) << "link";
    QTest::newRow("a link, replaced") << "link" << int(A::SaveToName) << "mine";
    QTest::newRow("a link, saved as another name") << "link" << int(A::SaveAs) << "link";
    QTest::newRow("a link to nothing, replaced") << "dangling" << int(A::SaveToName) << "mine";
    QTest::newRow("another file, same size and time, cancelled")
        << "another file" << int(A::Cancel) << "theirs";
    QTest::newRow("another file, replaced") << "another file" << int(A::SaveToName) << "mine";
    QTest::newRow("another file, reloaded") << "another file" << int(A::Reload) << "theirs";
}

void TestSetEditor::aNameThatLeadsElsewhereIsNeverWrittenThrough() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QString, setHolds);
    const QString set = path("renamed.txt");
    const QString other = path("colleague.txt");
    const QByteArray theirs = QByteArray(kSet).replace("dog", "cat");
    QFile::remove(set);
    write(set, kSet);
    QVERIFY(::chmod(QFile::encodeName(set).constData(), 0640) == 0);
    write(other, theirs);
    SetEditor &editor = open(set);
    type(editor.textEdit(), "; mine\n");

    if (how == "another file") {
        // Same size, same modification time: only the inode tells.
        const QString copy = path("copy.txt");
        write(copy, theirs);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(set).constData(), &st) == 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
        QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(set).constData()) ==
                0);
    } else {
        QVERIFY(QFile::remove(set));
        QVERIFY(QFile::link(how == "link" ? other : path("nothing.txt"), set));
    }
    script_.replaced = EditorDialogs::Answer(answer);
    script_.saveName = path("saved as.txt");
    const bool saved = editor.save();
    QCOMPARE(script_.asked.size(), 1);
    if (how == "another file")
        QCOMPARE(script_.asked.first(), "replaced " + set);
    else
        QCOMPARE(script_.asked.first(),
                 "link " + set + " -> " + (how == "link" ? other : path("nothing.txt")));
    QCOMPARE(readAll(other), theirs); // never written through
    QCOMPARE(saved, answer == int(EditorDialogs::Answer::SaveToName) ||
                        answer == int(EditorDialogs::Answer::SaveAs));
    if (setHolds == "link") {
        QVERIFY(QFileInfo(set).isSymLink());
    } else {
        QVERIFY(!QFileInfo(set).isSymLink());
        QCOMPARE(readAll(set).startsWith("; mine\r\n"), setHolds == "mine");
    }
    if (setHolds == "mine") {
        // The link's place taken with the set's own permissions.
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(set).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, how == "another file" ? st.st_mode & 07777 : mode_t(0640));
        // And saved again without a question.
        type(editor.textEdit(), "; again\n");
        QVERIFY(editor.save());
        QCOMPARE(script_.asked.size(), 1);
    }
    if (answer == int(EditorDialogs::Answer::SaveAs)) {
        QVERIFY(readAll(path("saved as.txt")).startsWith("; mine\r\n"));
        QCOMPARE(QString::fromStdString(editor.path()), path("saved as.txt"));
    }
    if (answer == int(EditorDialogs::Answer::Reload)) {
        QVERIFY(!editor.hasUnsavedText());
        QVERIFY(editor.textEdit()->toPlainText().contains("cat"));
    }
}

// A change on disk that left the bytes as they were (a sync tool putting
// the same file in place, a colleague's chmod) loses nothing: no question.
void TestSetEditor::aChangeThatKeepsTheBytesIsNotAskedAbout() {
    const QString set = path("synced.txt");
    write(set, kSet);
    SetEditor &editor = open(set);
    type(editor.textEdit(), "; mine\n");
    const QString copy = path("synced copy.txt");
    write(copy, kSet);
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(set).constData()) == 0);
    QVERIFY(editor.save());
    type(editor.textEdit(), "; again\n");
    QVERIFY(::chmod(QFile::encodeName(set).constData(), 0600) == 0);
    QVERIFY(editor.save());
    QCOMPARE(script_.asked, QStringList{});
    QVERIFY(readAll(set).startsWith("; mine\r\n; again\r\n"));
}

// The open file chosen in Save As under another spelling of its name (it
// was opened by a relative one) is still the open file.
void TestSetEditor::saveAsOntoTheOpenFileAsksAsSaveDoes() {
    write(path("relative.txt"), kSet);
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(here); });
    SetEditor &editor = open("relative.txt");
    QCOMPARE(QString::fromStdString(editor.path()), QString("relative.txt"));
    type(editor.textEdit(), "; mine\n");
    const QByteArray theirs = kSet + "rAdded by another program.\n";
    write(path("relative.txt"), theirs);
    script_.saveName = path("relative.txt");
    script_.changed = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.saveAs());
    QCOMPARE(script_.asked, QStringList{"changed relative.txt"});
    QCOMPARE(readAll(path("relative.txt")), theirs);
    script_.saveName = dir_.path() + "/./sub/../relative.txt";
    QVERIFY(!editor.saveAs());
    QCOMPARE(script_.asked.size(), 2);
    QCOMPARE(readAll(path("relative.txt")), theirs);
}

void TestSetEditor::theStatusBarSaysHowTheSetWasSaved_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("words");
    QTest::newRow("a plain file") << "plain"
                                  << "Saved \"%1\" as a new file put in the old one's place.";
    QTest::newRow("a hard link") << "hard link"
                                 << "Saved \"%1\" in place: the file has other names (hard "
                                    "links), which a new file would part from it.";
    QTest::newRow("a new set") << "new"
                               << "Saved \"%1\" as a new file.";
}

void TestSetEditor::theStatusBarSaysHowTheSetWasSaved() {
    QFETCH(QString, setup);
    QFETCH(QString, words);
    const QString set = path("way.txt");
    QFile::remove(set);
    QFile::remove(path("way, class 7b.txt"));
    if (setup != "new")
        write(set, kSet);
    if (setup == "hard link")
        QVERIFY(::link(QFile::encodeName(set).constData(),
                       QFile::encodeName(path("way, class 7b.txt")).constData()) == 0);
    SetEditor &editor = open(setup == "new" ? QString() : set);
    type(editor.textEdit(), "; mine\n");
    script_.saveName = set;
    QVERIFY(editor.save());
    QCOMPARE(editor.statusBar()->currentMessage(), words.arg(set));
    if (setup == "hard link")
        QCOMPARE(readAll(path("way, class 7b.txt")), readAll(set));
}

// Text kept when the editor was made to end is offered when the set is next
// opened, and gone once saved, discarded or closed normally.
void TestSetEditor::unsavedTextKeptIsOfferedAtTheNextOpen_data() {
    QTest::addColumn<int>("answer");
    using A = EditorDialogs::Answer;
    QTest::newRow("recovered") << int(A::Recover);
    QTest::newRow("discarded") << int(A::Discard);
    QTest::newRow("cancelled") << int(A::Cancel);
}

void TestSetEditor::unsavedTextKeptIsOfferedAtTheNextOpen() {
    QFETCH(int, answer);
    const QString set = path("kept.txt");
    const QString recovery = path(".kept.txt.kest4-recover");
    QFile::remove(recovery);
    write(set, kSet);
    {
        SetEditor &editor = open(set);
        QVERIFY(editor.keepUnsavedText()); // nothing to keep: no file
        QVERIFY(!QFile::exists(recovery));
        type(editor.textEdit(), "; not yet saved, \u00e9t\u00e9\n");
        QVERIFY(editor.keepUnsavedText());
        QVERIFY(QFile::exists(recovery));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(recovery).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        editor_.reset(); // ended as a signal ends it: no close
    }
    QVERIFY(QFile::exists(recovery));
    script_.recovery = EditorDialogs::Answer(answer);
    SetEditor &editor = open(set);
    QCOMPARE(script_.asked, QStringList{"recovery " + set});
    QCOMPARE(readAll(set), kSet);
    switch (EditorDialogs::Answer(answer)) {
    case EditorDialogs::Answer::Recover:
        QVERIFY(editor.textEdit()->toPlainText().startsWith("; not yet saved, \u00e9t\u00e9\n"));
        QVERIFY(editor.hasUnsavedText());
        QVERIFY(editor.windowTitle().startsWith(set));
        QVERIFY(editor.isWindowModified());
        // One undo goes back to the text on disk.
        editor.textEdit()->undo();
        QVERIFY(!editor.hasUnsavedText());
        editor.textEdit()->redo();
        QVERIFY(QFile::exists(recovery));
        QVERIFY(editor.save());
        QVERIFY(readAll(set).startsWith("; not yet saved, \xc3\xa9t\xc3\xa9\r\n; a set\r\n"));
        QVERIFY(!QFile::exists(recovery));
        break;
    case EditorDialogs::Answer::Discard:
        QVERIFY(!editor.hasUnsavedText());
        QCOMPARE(QString::fromStdString(editor.path()), set);
        QVERIFY(!QFile::exists(recovery));
        break;
    default:
        // Neither: the set is not opened, and the text stays kept.
        QVERIFY(editor.path().empty());
        QVERIFY(QFile::exists(recovery));
        QVERIFY(editor.openFile(QFile::encodeName(set).toStdString()) == false);
        script_.recovery = EditorDialogs::Answer::Recover;
        QVERIFY(editor.openFile(QFile::encodeName(set).toStdString()));
        // A normal close, the text discarded: nothing left.
        script_.unsaved = EditorDialogs::Answer::Discard;
        QVERIFY(editor.close());
        QVERIFY(!QFile::exists(recovery));
        break;
    }
    QCOMPARE(readAll(set).startsWith("; not yet"), answer == int(EditorDialogs::Answer::Recover));
}

// The desktop's logout: asked about where the session manager lets the
// editor ask, the text kept where it does not.
void TestSetEditor::theSessionsEndAsksOrKeepsTheText_data() {
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("kept");
    using A = EditorDialogs::Answer;
    QTest::newRow("no asking") << false << int(A::Cancel) << true << true;
    QTest::newRow("asked, saved") << true << int(A::Save) << true << false;
    QTest::newRow("asked, discarded") << true << int(A::Discard) << true << false;
    QTest::newRow("asked, cancelled") << true << int(A::Cancel) << false << false;
}

void TestSetEditor::theSessionsEndAsksOrKeepsTheText() {
    QFETCH(bool, mayAsk);
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QFETCH(bool, kept);
    const QString set = path("session.txt");
    const QString recovery = path(".session.txt.kest4-recover");
    QFile::remove(recovery);
    write(set, kSet);
    SetEditor &editor = open(set);
    QVERIFY(editor.sessionEnding(mayAsk)); // nothing unsaved: nothing asked, nothing kept
    QVERIFY(!QFile::exists(recovery));
    type(editor.textEdit(), "; unsaved\n");
    script_.unsaved = EditorDialogs::Answer(answer);
    QCOMPARE(editor.sessionEnding(mayAsk), ends);
    QCOMPARE(script_.asked.size(), mayAsk ? 1 : 0);
    QCOMPARE(QFile::exists(recovery), kept);
    QCOMPARE(readAll(set).startsWith("; unsaved"), answer == int(EditorDialogs::Answer::Save));
    if (kept)
        QVERIFY(readAll(recovery).startsWith("; unsaved\n; a set\n"));
}

// What X says when another program destroys a window: only the editor's
// own window, by its id, counts.
void TestSetEditor::theWindowTakenAwayIsToldByXsDestroyNotify() {
    struct Event {
        std::uint8_t type;
        std::uint8_t pad;
        std::uint16_t sequence;
        std::uint32_t event;
        std::uint32_t window;
        std::uint8_t rest[20];
    };
    const Event destroyed{17, 0, 1, 0x200006, 0x200006, {}};
    const Event sent{17 | 0x80, 0, 1, 0x200006, 0x200006, {}};
    const Event another{17, 0, 1, 0x200006, 0x200009, {}};
    const Event unmapped{18, 0, 1, 0x200006, 0x200006, {}};
    QVERIFY(WindowTakenAway::isDestroyed("xcb_generic_event_t", &destroyed, 0x200006));
    QVERIFY(WindowTakenAway::isDestroyed("xcb_generic_event_t", &sent, 0x200006));
    QVERIFY(!WindowTakenAway::isDestroyed("xcb_generic_event_t", &another, 0x200006));
    QVERIFY(!WindowTakenAway::isDestroyed("xcb_generic_event_t", &unmapped, 0x200006));
    QVERIFY(!WindowTakenAway::isDestroyed("windows_generic_MSG", &destroyed, 0x200006));
    QVERIFY(!WindowTakenAway::isDestroyed("xcb_generic_event_t", &destroyed, 0));
}

// A set never saved has no folder: its text is kept in the user's state
// folder, and offered when the editor next starts without a file.
void TestSetEditor::aNewSetsTextIsKeptInTheStateFolderAndOffered() {
    const QDir kept(home_.filePath("kest4-edit"));
    const auto files = [&] { return kept.entryList({"untitled-*.kest4-recover"}, QDir::Files); };
    const auto cleanUp = qScopeGuard([&] { QDir(kept).removeRecursively(); });
    {
        SetEditor &editor = open(QString());
        QVERIFY(!editor.offerUntitledRecovery()); // nothing kept
        type(editor.textEdit(), "; a new set, never saved\n");
        QVERIFY(editor.keepUnsavedText());
        QCOMPARE(files().size(), 1);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(kept.filePath(files().first())).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QVERIFY(::stat(QFile::encodeName(kept.path()).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        editor_.reset();
    }
    QCOMPARE(script_.asked, QStringList{});

    // Declined: kept for another time.
    script_.recovery = EditorDialogs::Answer::Cancel;
    QVERIFY(!open(QString()).offerUntitledRecovery());
    QCOMPARE(files().size(), 1);
    script_.recovery = EditorDialogs::Answer::Recover;
    SetEditor &editor = open(QString());
    QVERIFY(editor.offerUntitledRecovery());
    QCOMPARE(script_.asked, (QStringList{"recovery a new set", "recovery a new set"}));
    QVERIFY(editor.textEdit()->toPlainText().startsWith("; a new set, never saved\n"));
    QVERIFY(editor.hasUnsavedText());
    script_.saveName = path("from a new set.txt");
    QVERIFY(editor.save());
    QVERIFY(readAll(path("from a new set.txt")).startsWith("; a new set, never saved\n"));
    QCOMPARE(files(), QStringList{});
}

// Changes discarded to open another set are not kept by a signal that comes
// while the file dialog is up; typed again, they are.
void TestSetEditor::textDiscardedIsNotKeptAgain() {
    const QString set = path("discarded.txt");
    const QString recovery = path(".discarded.txt.kest4-recover");
    QFile::remove(recovery);
    write(set, kSet);
    SetEditor &editor = open(set);
    type(editor.textEdit(), "; thrown away\n");
    script_.unsaved = EditorDialogs::Answer::Discard;
    actionNamed(editor, "actionOpen")->trigger(); // the fake's dialog chooses nothing
    QCOMPARE(script_.asked, QStringList{"unsaved " + set});
    QVERIFY(editor.keepUnsavedText());
    QVERIFY(!QFile::exists(recovery));
    type(editor.textEdit(), "; typed again\n");
    QVERIFY(editor.keepUnsavedText());
    QVERIFY(readAll(recovery).startsWith("; thrown away\n; typed again\n"));
    QFile::remove(recovery);
}

// `kest4-edit lesson5.txt` where there is no such file: a new set under
// that name, made when saved, and not over a file another program has made
// there since.
void TestSetEditor::aNameThatIsNoFileYetIsMadeOnSave() {
    const QString set = path("lesson 5.txt");
    QFile::remove(set);
    SetEditor &editor = open(QString());
    editor.newSetNamed(QFile::encodeName(set).toStdString());
    QVERIFY(editor.windowTitle().startsWith(set));
    QVERIFY(!QFile::exists(set));
    QVERIFY(editor.save());
    QCOMPARE(script_.asked, QStringList{});
    QVERIFY(readAll(set).contains("\n"));

    QFile::remove(set);
    editor.newSetNamed(QFile::encodeName(set).toStdString());
    write(set, "rMade by another program.\n");
    script_.replaced = EditorDialogs::Answer::Cancel;
    QVERIFY(!editor.save());
    QCOMPARE(script_.asked, QStringList{"replaced " + set});
    QCOMPARE(readAll(set), QByteArray("rMade by another program.\n"));
}

void TestSetEditor::saveAsHasCtrlShiftSOnEveryDesktop() {
    SetEditor &editor = open(QString());
    QAction *saveAs = actionNamed(editor, "actionSaveAs");
    QVERIFY(saveAs->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QSignalSpy triggered(saveAs, &QAction::triggered);
    QTest::keyClick(editor.textEdit(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(triggered.count(), 1);
}

// A program that offers markdown or HTML before the plain text (several
// do): what is pasted is the text, every character of it.
void TestSetEditor::pastedTextIsNeverReadAsMarkup_data() {
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("pasted");
    const QByteArray marked = "w**It** `rains` | # not a *heading*\r\n- an item | a | table |";
    const QString asText = "w**It** `rains` | # not a *heading*\n- an item | a | table |";
    QTest::newRow("markdown first, then the text")
        << QStringList{"text/markdown", "text/plain"} << marked << asText;
    QTest::newRow("markdown alone") << QStringList{"text/markdown"} << marked << asText;
    QTest::newRow("HTML first, then the text")
        << QStringList{"text/html", "text/plain"} << QByteArray("r<b>bold</b> &amp; a < b")
        << "r<b>bold</b> &amp; a < b";
    QTest::newRow("old Mac line ends")
        << QStringList{"text/plain"} << QByteArray("ra\rwb") << "ra\nwb";
}

void TestSetEditor::pastedTextIsNeverReadAsMarkup() {
    QFETCH(QStringList, formats);
    QFETCH(QByteArray, data);
    QFETCH(QString, pasted);
    SetEditor &editor = open(QString());
    editor.textEdit()->selectAll();
    auto *mime = new QMimeData;
    for (const QString &format : formats)
        mime->setData(format, data);
    QApplication::clipboard()->setMimeData(mime);
    actionNamed(editor, "actionPaste")->trigger();
    QCOMPARE(editor.textEdit()->shownText(), pasted);
}

// With the find bar open, every key that Alt takes in the window (the menu
// bar's, the buttons', the labels') does one thing.
void TestSetEditor::noTwoMnemonicsAlikeInTheWindow() {
    SetEditor &editor = open(QString());
    actionNamed(editor, "actionReplace")->trigger();
    QStringList texts;
    for (const QAction *menu : editor.menuBar()->actions())
        texts << menu->text();
    for (const QAbstractButton *button : editor.findChildren<QAbstractButton *>())
        if (button->isVisible())
            texts << button->text();
    for (const QLabel *label : editor.findChildren<QLabel *>())
        if (label->isVisible() && label->buddy())
            texts << label->text();
    QMap<QChar, QStringList> byKey;
    for (const QString &text : texts) {
        const QString plain = QString(text).replace("&&", "");
        const qsizetype at = plain.indexOf('&');
        if (at >= 0 && at + 1 < plain.size())
            byKey[plain.at(at + 1).toLower()] << text;
    }
    QVERIFY(byKey.size() > 10);
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(", ")));
}

// Past the findings listed (100 of a kind), every line with one still gets
// its mark in the margin.
void TestSetEditor::everyLineWithAFindingIsMarked() {
    QByteArray set = "rA right phrase.\nrAnother.\nrA third.\nwA wrong one.|x\n";
    for (int i = 0; i < 150; ++i)
        set += "wWrong " + QByteArray::number(i) + ", unexplained.\n";
    write(path("many.txt"), set);
    SetEditor &editor = open(path("many.txt"));
    QVERIFY(checked(editor));
    const std::vector<bool> &marked = editor.textEdit()->markedLines();
    QVERIFY(marked.size() >= 154);
    for (std::size_t line = 0; line < 154; ++line)
        QVERIFY2(marked[line] == (line >= 4), qPrintable(QString::number(line + 1)));
}

// On a screen 1280 pixels wide the find bar takes no more room than the
// window has, and its fields are wide enough to read what is in them.
void TestSetEditor::theFindBarFitsTheWindow() {
    SetEditor &editor = open(QString());
    editor.resize(1280, 760);
    QTest::qWait(20);
    const int before = editor.width();
    actionNamed(editor, "actionReplace")->trigger();
    QTest::qWait(20);
    QCOMPARE(editor.width(), before);
    for (const char *name : {"findText", "replaceText"}) {
        const QLineEdit *field = editor.findChild<QLineEdit *>(name);
        QVERIFY2(field->width() >= field->fontMetrics().averageCharWidth() * 20,
                 qPrintable(QString("%1: %2 px").arg(name).arg(field->width())));
    }
}

// A Latin-1 name, as Qt's dialog shows it (stand-ins for its bytes): the
// editor says why it cannot open it from there, and how it can.
void TestSetEditor::aNameTheOpenDialogCannotGiveBackIsExplained() {
    const QByteArray name = QFile::encodeName(dir_.path()) + "/le\xE7on.txt";
    std::ofstream(name.toStdString(), std::ios::binary) << kSet.toStdString();
    SetEditor &editor = open(QString());
    script_.openName = QFile::decodeName(name);
    QVERIFY(script_.openName.contains(QChar::ReplacementCharacter));
    actionNamed(editor, "actionOpen")->trigger();
    QCOMPARE(script_.errors.size(), 1);
    QVERIFY2(script_.errors.first().contains("command line: kest4-edit FILE"),
             qPrintable(script_.errors.first()));
    // From the command line, by its bytes, it opens.
    QVERIFY(editor.openFile(name.toStdString()));
    ::unlink(name.constData());
}

void TestSetEditor::longLinesWrapOnlyWhenAsked() {
    write(path("long.txt"), "rShort.\nw" + QByteArray(60, 'x') + " " + QByteArray(2000, 'y') +
                                "|A long explanation.\n");
    SetEditor &editor = open(path("long.txt"));
    editor.resize(900, 600);
    QTest::qWait(20);
    const QTextBlock second = editor.textEdit()->document()->findBlockByNumber(1);
    QCOMPARE(second.layout()->lineCount(), 1);
    QAction *wrap = actionNamed(editor, "actionWrapLines");
    QVERIFY(wrap->isCheckable() && !wrap->isChecked());
    wrap->trigger();
    QCOMPARE(editor.textEdit()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QTRY_VERIFY(second.layout()->lineCount() > 1);
    // The margin still numbers it as one line, and the text is the same.
    QCOMPARE(editor.textEdit()->document()->blockCount(), 2);
    QVERIFY(!editor.hasUnsavedText());
    wrap->trigger();
    QCOMPARE(editor.textEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

QTEST_MAIN(TestSetEditor)
#include "tst_seteditor.moc"

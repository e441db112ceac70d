// A picture of the set editor for the README: the general set with a few
// lines a teacher is writing, checked, the cursor on a phrase the slot draws
// smaller.   kest4-edit-screenshot OUTPUT.png
#include "SetEditor.h"
#include "SetTextEdit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KEST4 Set Editor"));
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Lesson5.txt")).toStdString();
    std::ofstream(path, std::ios::binary)
        << "; Lesson 5: past tenses and a few favourite faults\n"
           "; r = a right phrase, w = a wrong one; after | what the learner is told\n"
           "rShe went to the concert last night.\n"
           "wShe goed to the concert last night.|The past of 'go' is 'went'.\n"
           "rThey have lived here since 2019.\n"
           "wThey live here since 2019.|With 'since', use the present perfect: 'have lived'.\n"
           "rI had already eaten when they arrived, so I only had a coffee with them.\n"
           "wI have already eaten when they arrived yesterday, so I only had a coffee with them "
           "and went home.|A past before another past takes the past perfect: 'had eaten'.\n"
           "wHe didn't went home.\n"
           "Rwe were tired.\n"
           "rShe went to the concert last night.\n"
           "wWhen I was a child, I use to play football.|'used to'\n"
           "rWhen I was a child, I used to play football.\n";
    kest4::SetEditor editor;
    editor.resize(1320, 760);
    editor.show();
    editor.openFile(path);
    QSignalSpy shown(&editor, &kest4::SetEditor::checkShown);
    shown.wait(5000);
    editor.textEdit()->goToLine(8);
    QTest::qWait(200);
    QApplication::processEvents();
    return editor.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

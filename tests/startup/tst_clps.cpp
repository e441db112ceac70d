/*
 * Checks how the program reads its command-line parameters. takeClps turns a list of parameter
 * strings and a path separator into settings (question path, question file name, direct flag) plus
 * messages for the user; commandLineParameters takes the list from argv; cutClp shortens one
 * parameter. The first table runs takeClps on rows of parameters and compares all four results
 * against the defaults of folder "data" plus the separator and file Kest4Q1d.TXT. The second table
 * checks that cutClp keeps 35 characters, counted as UTF-8 code points, or as bytes when the text
 * is not valid UTF-8.
 */
#include "Clps.h"

#include <QTest>

using namespace kest4;

namespace {
// Turns each string into UTF-8 bytes with toStdString, the form takeClps takes and the expected
// messages are compared in; an empty list gives an empty vector.
std::vector<std::string> toStd(const QStringList &list) {
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}
} // namespace

class TestClps : public QObject {
    Q_OBJECT

private slots:
    void clps_data();
    void clps();
    void cutCountsCharacters_data();
    void cutCountsCharacters();
    void parametersAreArgvBytes();
};

// Each row gives the parameters, the separator passed to takeClps, and the expected path, file
// name, direct flag and messages in the order they are given.
void TestClps::clps_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QStringList>("messages");

    // Messages are compared whole, with their blanks and line breaks, so these texts must match
    // what takeClps produces character for character.
    const QString tooMany = QStringLiteral(
        "There seem to be too many clps. Some \nwill be ignored. Contact author if you think so "
        "\nmany are needed.");
    const QString unknown = QStringLiteral("There is an unrecognised clp, either on the command "
                                           "line or in KEST4ini.txt on a clp: line");
    const QChar bs('\\');
    const QChar sl('/');

    // With no parameters the path is "data" plus the separator given, so "data/" here and "data\\"
    // in the next row.
    QTest::newRow("none") << QStringList{} << sl << "data/"
                          << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("none, backslash") << QStringList{} << bs << "data\\"
                                     << "Kest4Q1d.TXT" << false << QStringList{};
    // The "qf:" prefix is matched without regard to case, while the value after it keeps its own
    // case.
    QTest::newRow("QF keeps case") << QStringList{"qf:Lesson3.txt"} << sl << "data/"
                                   << "Lesson3.txt" << false << QStringList{};
    // QP: adds the separator only when the value does not already end with it, as the next row
    // shows.
    QTest::newRow("QP gets separator") << QStringList{"QP:c:\\sets"} << bs << "c:\\sets\\"
                                       << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("QP keeps its one separator")
        << QStringList{"QP:c:\\sets\\"} << bs << "c:\\sets\\"
        << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("QP on this platform") << QStringList{"qp:/home/t/sets"} << sl << "/home/t/sets/"
                                         << "Kest4Q1d.TXT" << false << QStringList{};
    // An empty QP: value gives an empty path with no separator added, and an empty QF: value
    // likewise gives an empty file name.
    QTest::newRow("QP empty means current folder") << QStringList{"QP:"} << sl << ""
                                                   << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("QF empty") << QStringList{"QF:"} << sl << "data/"
                              << "" << false << QStringList{};
    // QFD and SIC are recognised by how a parameter begins, so "qfdx" and "SICK" pass, while "QF"
    // without its colon and "QFX" are unknown.
    QTest::newRow("QFD alone") << QStringList{"QFD"} << sl << "data/"
                               << "Kest4Q1d.TXT" << true << QStringList{};
    QTest::newRow("qfdx is QFD") << QStringList{"qfdx"} << sl << "data/"
                                 << "Kest4Q1d.TXT" << true << QStringList{};
    QTest::newRow("SIC alone") << QStringList{"SIC"} << sl << "data/"
                               << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("SICK accepted") << QStringList{"SICK"} << sl << "data/"
                                   << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("XYZ then QFD") << QStringList{"XYZ", "QFD"} << sl << "data/"
                                  << "Kest4Q1d.TXT" << true << QStringList{unknown};
    QTest::newRow("later QF wins") << QStringList{"QF:a.txt", "QF:b.txt"} << sl << "data/"
                                   << "b.txt" << false << QStringList{};
    QTest::newRow("later QP wins") << QStringList{"QP:one", "QP:two/"} << sl << "two/"
                                   << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("QF two characters") << QStringList{"QF"} << sl << "data/"
                                       << "Kest4Q1d.TXT" << false << QStringList{unknown};
    QTest::newRow("Q alone") << QStringList{"q"} << sl << "data/"
                             << "Kest4Q1d.TXT" << false << QStringList{unknown};
    QTest::newRow("empty parameter") << QStringList{""} << sl << "data/"
                                     << "Kest4Q1d.TXT" << false << QStringList{unknown};
    QTest::newRow("each unknown has its message")
        << QStringList{"one", "QF:x", "two"} << sl << "data/"
        << "x" << false << QStringList{unknown, unknown};
    QTest::newRow("QFX unknown, changes nothing")
        << QStringList{"QFX"} << sl << "data/"
        << "Kest4Q1d.TXT" << false << QStringList{unknown};
    // The sentinel text has effect only as the first parameter and in its exact case: there
    // takeClps applies nothing and reports nothing, even for "XYZ"; anywhere else it is one more
    // unknown parameter.
    QTest::newRow("sentinel first: nothing applied")
        << QStringList{"RoGuE for no clps found", "QFD", "XYZ"} << sl << "data/"
        << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("sentinel second counts as unknown")
        << QStringList{"QFD", "RoGuE for no clps found"} << sl << "data/"
        << "Kest4Q1d.TXT" << true << QStringList{unknown};
    QTest::newRow("sentinel case matters")
        << QStringList{"rogue for no clps found", "QFD"} << sl << "data/"
        << "Kest4Q1d.TXT" << true << QStringList{unknown};
    // At most seven parameters are taken: with seven all apply, while with eight the tooMany
    // message comes first and the eighth is dropped, so the "QFD" in the next row leaves
    // DirectFile false.
    QTest::newRow("seven recognised")
        << QStringList{"SIC", "QF:a", "QP:p", "SIC", "QF:b", "SIC", "QFD"} << sl << "p/"
        << "b" << true << QStringList{};
    QTest::newRow("eight: message, first seven")
        << QStringList{"SIC", "SIC", "SIC", "SIC", "SIC", "SIC", "QF:seven", "QFD"} << sl << "data/"
        << "seven" << false << QStringList{tooMany};
    // Of these eight, the seven taken hold one "bad", so one unknown message follows tooMany; the
    // second "bad" is never looked at.
    QTest::newRow("too many comes before unknown")
        << QStringList{"bad", "SIC", "SIC", "SIC", "SIC", "SIC", "SIC", "bad"} << sl << "data/"
        << "Kest4Q1d.TXT" << false << QStringList{tooMany, unknown};
    // Forty n's after "QF:" make 43 characters, and cutting to 35 leaves 32 n's; for QP: the
    // separator is added after the cut, giving 33.
    QTest::newRow("QF of 40 characters keeps 32")
        << QStringList{"QF:" + QString(40, 'n')} << sl << "data/" << QString(32, 'n') << false
        << QStringList{};
    QTest::newRow("QP of 40 characters keeps 32 and separator")
        << QStringList{"QP:" + QString(40, 'p')} << sl << QString(32, 'p') + "/"
        << "Kest4Q1d.TXT" << false << QStringList{};
    QTest::newRow("QFD with QP and QF")
        << QStringList{"QFD", "QP:sets", "QF:L1.txt"} << sl << "sets/"
        << "L1.txt" << true << QStringList{};
    // Qt's own option names are parameters like any other.
    QTest::newRow("-reverse") << QStringList{"-reverse"} << sl << "data/"
                              << "Kest4Q1d.TXT" << false << QStringList{unknown};
    // Options that Qt would take with a value are not skipped here: "-style" is unknown on its own
    // and the "QFD" after it still applies.
    QTest::newRow("-style does not eat QFD") << QStringList{"-style", "QFD"} << sl << "data/"
                                             << "Kest4Q1d.TXT" << true << QStringList{unknown};
    QTest::newRow("-platform and -display")
        << QStringList{"-platform", "QFD", "-display", ":9"} << sl << "data/"
        << "Kest4Q1d.TXT" << true << QStringList{unknown, unknown, unknown};
    // Eight parameters again: the first seven, Qt option names and their values alike, each give
    // an unknown message, and the eighth, "QFD", is dropped.
    QTest::newRow("Qt's options count towards the seven")
        << QStringList{"-reverse", "-style",           "fusion", "-session",
                       "x",        "-qwindowgeometry", "1x1",    "QFD"}
        << sl << "data/"
        << "Kest4Q1d.TXT" << false
        << QStringList{tooMany, unknown, unknown, unknown, unknown, unknown, unknown, unknown};
}

// Runs argv bytes through commandLineParameters and takeClps with no text conversion in between.
void TestClps::parametersAreArgvBytes() {
    // Whatever the bytes, each parameter after the program's name is kept as it is.
    const char *argv[] = {"kest4", "QF:caf\xE9.txt", "", "-platform", "QP:a b", nullptr};
    // With argc 5 only argv[1] to argv[4] are read, so four parameters come back, the empty one
    // and the \xE9 byte included.
    const std::vector<std::string> parameters = commandLineParameters(5, argv);
    QCOMPARE(parameters, (std::vector<std::string>{"QF:caf\xE9.txt", "", "-platform", "QP:a b"}));
    // With argc 1 only the program's name is there, so the list is empty.
    QVERIFY(commandLineParameters(1, argv).empty());
    // The file name keeps its non-UTF-8 byte and the path "a b" keeps its blank and gets "/"; the
    // messages for "" and "-platform" are not checked here.
    const ClpOutcome outcome = takeClps(parameters, '/');
    QCOMPARE(outcome.settings.QuestionFileName, std::string("caf\xE9.txt"));
    QCOMPARE(outcome.settings.QuestionPath, std::string("a b/"));
}

void TestClps::clps() {
    QFETCH(QStringList, parameters);
    QFETCH(QChar, separator);
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(bool, direct);
    QFETCH(QStringList, messages);

    // The separator goes in as one byte; every separator in the table is ASCII, so toLatin1 keeps
    // it as it is.
    const ClpOutcome outcome = takeClps(toStd(parameters), separator.toLatin1());
    QCOMPARE(QString::fromStdString(outcome.settings.QuestionPath), path);
    QCOMPARE(QString::fromStdString(outcome.settings.QuestionFileName), file);
    QCOMPARE(outcome.settings.DirectFile, direct);
    QCOMPARE(outcome.messages, toStd(messages));
}

// cutClp keeps at most 35 characters and leaves a shorter text as it is; the rows below show where
// a character is a code point and where it is a byte.
void TestClps::cutCountsCharacters_data() {
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("short") << QByteArray("QF:a") << QByteArray("QF:a");
    // Thirty-five characters is the limit itself: that stays whole, and the next row loses exactly
    // one.
    QTest::newRow("exactly 35") << QByteArray(35, 'x') << QByteArray(35, 'x');
    QTest::newRow("36") << QByteArray(36, 'x') << QByteArray(35, 'x');
    QTest::newRow("non-ASCII letters are one character each")
        << ("QF:" + QString(40, QChar(0x00E9))).toUtf8()
        << ("QF:" + QString(32, QChar(0x00E9))).toUtf8();
    // Each of these characters is four bytes but counts once: 3 plus 32 characters make 35, so 131
    // bytes are kept.
    QTest::newRow("four-byte characters are one character each")
        << "QF:" + QByteArray("\xF0\x9F\x98\x80").repeated(40)
        << "QF:" + QByteArray("\xF0\x9F\x98\x80").repeated(32);
    // Not valid UTF-8, so every byte counts as one character.
    QTest::newRow("overlong forms are bytes")
        << "QF:" + QByteArray("\xE0\x80\x80").repeated(20)
        << "QF:" + QByteArray("\xE0\x80\x80").repeated(20).left(32);
    QTest::newRow("surrogates are bytes")
        << "QF:" + QByteArray("\xED\xA0\x80").repeated(20)
        << "QF:" + QByteArray("\xED\xA0\x80").repeated(20).left(32);
    QTest::newRow("above U+10FFFF are bytes")
        << "QF:" + QByteArray("\xF4\x90\x80\x80").repeated(20)
        << "QF:" + QByteArray("\xF4\x90\x80\x80").repeated(20).left(32);
    // Thirty-three x's and two bytes of an unfinished three-byte character make 35 bytes, just at
    // the limit, so nothing is cut.
    QTest::newRow("a character cut off at the end is bytes")
        << QByteArray(33, 'x') + "\xE2\x82" << QByteArray(33, 'x') + "\xE2\x82";
    // Bare \xE9 bytes are not UTF-8, so 35 bytes are kept: "QF:caf" takes six of them, leaving 29
    // of the 40.
    QTest::newRow("latin-1 bytes")
        << "QF:caf" + QByteArray(40, '\xE9') << "QF:caf" + QByteArray(29, '\xE9');
}

// Compares bytes, not decoded text, so a cut that split a multi-byte character would show as a
// mismatch.
void TestClps::cutCountsCharacters() {
    QFETCH(QByteArray, parameter);
    QFETCH(QByteArray, kept);
    QCOMPARE(QByteArray::fromStdString(cutClp(parameter.toStdString())), kept);
}

QTEST_MAIN(TestClps)
#include "tst_clps.moc"

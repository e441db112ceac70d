// kest4-edit's command line: a file, its own options, Qt's options passed on
// with their values, and everything else refused.
#include "EditArguments.h"

#include <QTest>

using namespace kest4;
using Action = EditArguments::Action;

Q_DECLARE_METATYPE(Action)

class TestEditArguments : public QObject {
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void theUsageNamesEveryOption();
};

void TestEditArguments::arguments_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("qt");
    QTest::addColumn<QString>("error");
    const QStringList none;
    QTest::newRow("nothing: a new set") << none << Action::Edit << "" << none << "";
    QTest::newRow("a file") << QStringList{"lesson 5.txt"} << Action::Edit << "lesson 5.txt" << none
                            << "";
    QTest::newRow("--help") << QStringList{"set.txt", "--help"} << Action::Help << "" << none << "";
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << "" << none << "";
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << "" << none << "";
    QTest::newRow("an unknown option") << QStringList{"--bogus", "set.txt"} << Action::Error << ""
                                       << none << "unknown option --bogus";
    QTest::newRow("a single dash option of no one's")
        << QStringList{"-x"} << Action::Error << "" << none << "unknown option -x";
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << Action::Error << "" << none
                               << "one file only";
    QTest::newRow("a name that starts with '-', after --")
        << QStringList{"--", "-lesson.txt"} << Action::Edit << "-lesson.txt" << none << "";
    QTest::newRow("-- then --help is a name")
        << QStringList{"--", "--help"} << Action::Edit << "--help" << none << "";
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << Action::Edit << "-" << none << "";
    QTest::newRow("Qt's -platform and its value")
        << QStringList{"-platform", "offscreen", "set.txt"} << Action::Edit << "set.txt"
        << QStringList{"-platform", "offscreen"} << "";
    QTest::newRow("Qt's options with two dashes")
        << QStringList{"set.txt", "--display", ":3", "--reverse"} << Action::Edit << "set.txt"
        << QStringList{"--display", ":3", "--reverse"} << "";
    QTest::newRow("-style=NAME") << QStringList{"-style=fusion"} << Action::Edit << ""
                                 << QStringList{"-style=fusion"} << "";
    QTest::newRow("a value that looks like a name is Qt's")
        << QStringList{"-session", "set.txt"} << Action::Edit << ""
        << QStringList{"-session", "set.txt"} << "";
    QTest::newRow("Qt's option without its value")
        << QStringList{"set.txt", "-platform"} << Action::Error << "" << none
        << "-platform needs a value";
    QTest::newRow("a value given where Qt takes none")
        << QStringList{"-reverse=yes"} << Action::Error << "" << none
        << "unknown option -reverse=yes";
}

void TestEditArguments::arguments() {
    QFETCH(QStringList, given);
    QFETCH(Action, action);
    QFETCH(QString, file);
    QFETCH(QStringList, qt);
    QFETCH(QString, error);
    std::vector<std::string> arguments;
    for (const QString &a : given)
        arguments.push_back(a.toStdString());
    const EditArguments parsed = parseEditArguments(arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(QString::fromStdString(parsed.error), error);
    if (action != Action::Edit)
        return;
    QCOMPARE(QString::fromStdString(parsed.file), file);
    QStringList qtGot;
    for (const std::string &a : parsed.qtArguments)
        qtGot << QString::fromStdString(a);
    QCOMPARE(qtGot, qt);
}

void TestEditArguments::theUsageNamesEveryOption() {
    const QString usage = QString::fromUtf8(editUsage().data(), qsizetype(editUsage().size()));
    for (const char *option : {"--help", "--version", "--", "-platform", "FILE"})
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    QVERIFY(QString::fromStdString(editVersion()).startsWith("kest4-edit 4."));
}

QTEST_APPLESS_MAIN(TestEditArguments)
#include "tst_editarguments.moc"

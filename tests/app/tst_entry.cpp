// The program as it is started: every parameter is a clp, so Qt's own
// options reach Qt no more than any other parameter does.
#include <QProcess>
#include <QTest>

class TestEntry : public QObject {
    Q_OBJECT

private slots:
    void qtOptionsAreClps_data();
    void qtOptionsAreClps();
};

void TestEntry::qtOptionsAreClps_data() {
    QTest::addColumn<QStringList>("parameters");
    // Given to Qt, each of these would end the program at once.
    QTest::newRow("-platform") << QStringList{"-platform", "no-such-platform"};
    QTest::newRow("-platform after other clps") << QStringList{"SIC", "-platform", "QFD"};
    QTest::newRow("-qwindowgeometry") << QStringList{"-qwindowgeometry", "1x1", "-platform", "x"};
}

void TestEntry::qtOptionsAreClps() {
    QFETCH(QStringList, parameters);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KEST4_PROGRAM), parameters);
    QVERIFY(program.waitForStarted());
    // The program runs on: it waits on the unrecognised-clp message.
    QVERIFY2(!program.waitForFinished(1500), program.readAllStandardError().constData());
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(!errors.contains("platform plugin"), errors.constData());
    program.kill();
    program.waitForFinished();
}

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"

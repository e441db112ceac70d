#include "Checker.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <sstream>

// Every question file the project ships must be one the program accepts,
// with both modes playable and nothing for its author to mend.
class TestShipped : public QObject {
    Q_OBJECT

private slots:
    void questionFiles_data() {
        QTest::addColumn<QString>("path");
        const QDir data(QStringLiteral(KEST4_DATA));
        const QStringList files = data.entryList(QDir::Files);
        QVERIFY(files.contains("Kest4Q1d.TXT"));
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << data.filePath(name);
    }

    void questionFiles() {
        QFETCH(QString, path);
        std::ostringstream out, err;
        const int code = kest4::runChecker({path.toStdString()}, out, err);
        const QString report = QString::fromStdString(out.str());
        QVERIFY2(code == 0, qPrintable(report + QString::fromStdString(err.str())));
        QVERIFY2(!report.contains(": warning: "), qPrintable(report));
        QVERIFY(report.contains("ClickRight: can form problems"));
        QVERIFY(report.contains("ClickWrong: can form problems"));
        // Plenty of each kind, so that both modes stay fresh for a long time.
        QVERIFY(report.contains(QRegularExpression(": (\\d{3}) phrase lines: (\\d{2,}) right, (\\d{2,}) wrong")));
    }
};

QTEST_APPLESS_MAIN(TestShipped)
#include "tst_shipped.moc"

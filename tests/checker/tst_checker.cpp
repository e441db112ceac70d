#include <QTest>
class TestChecker : public QObject { Q_OBJECT };
QTEST_APPLESS_MAIN(TestChecker)
#include "tst_checker.moc"

#include "FakeDesktop.h"
QTEST_MAIN(QObject)

#pragma once

// An X server of a test's own, for the tests that run a real program on one.
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kest4::test {

// Starts Xvfb (`program`) on a free display of its choosing, which it writes
// back; it stays up between the cases (no reset when the last client
// leaves). The display (":N"), or empty with the reason in `why`.
inline QString startXServer(QProcess &server, const QString &program, const QString &screen,
                            QString &why) {
    server.start(program,
                 {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", screen});
    if (!server.waitForStarted()) {
        why = server.errorString();
        return {};
    }
    QDeadlineTimer deadline(20000);
    while (!server.canReadLine() && !deadline.hasExpired())
        server.waitForReadyRead(200);
    const QByteArray number = server.readLine().trimmed();
    if (number.isEmpty()) {
        why = QString::fromLocal8Bit(server.readAllStandardError());
        return {};
    }
    return ":" + QString::fromLatin1(number);
}

} // namespace kest4::test

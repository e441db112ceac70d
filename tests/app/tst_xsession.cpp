// The real program on an X server of the test's own, started the way a bare
// X session (xvfb-run, a login without a user bus) starts it: no session bus
// is given. Nothing may be started for it that outlives it and nothing may be
// written; given a bus, screen readers still find its window over AT-SPI.
#include "../FileSnapshot.h"
#include "../XServer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/types.h>

namespace {

using kest4::test::snapshot;

// The home, temporary and runtime folders a run is given; the runtime folder
// only its owner may enter, as a user's is.
bool makeFolders(const QString &home, const QString &tmp, const QString &runtime) {
    for (const QString &folder : {home, tmp, runtime})
        if (!QDir().mkpath(folder))
            return false;
    return QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// The D-Bus library's sockets and keys where it may put them whatever TMPDIR says.
QStringList dbusEntriesInTmp() {
    return QDir("/tmp").entryList({"dbus-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The running processes whose environment holds `mark`: whatever the
// program, a bus or a bus launcher started, even when it left the
// program's session or process group. Ended processes (zombies) show no
// environment.
QStringList processesMarked(const QByteArray &mark) {
    QStringList found;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile environ("/proc/" + pid + "/environ");
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mark))
            continue;
        QFile command("/proc/" + pid + "/cmdline");
        command.open(QIODevice::ReadOnly);
        found << pid + " " + QString::fromLocal8Bit(command.readAll().replace('\0', ' '));
    }
    return found;
}

void killMarked(const QByteArray &mark) {
    for (const QString &process : processesMarked(mark))
        ::kill(static_cast<pid_t>(process.section(' ', 0, 0).toInt()), SIGKILL);
}

// A D-Bus address for a socket path: every byte escaped but '/'.
QString busAddressOf(const QString &socketPath) {
    return "unix:path=" +
           QString::fromLatin1(QFile::encodeName(socketPath).toPercentEncoding("/", "~"));
}

// The AT-SPI accessibles below `path` of `service`, as (service, path).
QList<QPair<QString, QString>> childrenOf(const QDBusConnection &bus, const QString &service,
                                          const QString &path) {
    QList<QPair<QString, QString>> children;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(service, path, "org.a11y.atspi.Accessible", "GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        list.beginStructure();
        list >> childService >> childPath;
        list.endStructure();
        children.append({childService, childPath.path()});
    }
    list.endArray();
    return children;
}

QString nameOf(const QDBusConnection &bus, const QString &service, const QString &path) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
    const QDBusMessage reply = bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// What a screen reader lists: each application's name and its windows' names.
QStringList accessibleWindows(const QDBusConnection &a11y) {
    QStringList out;
    const QString root = "/org/a11y/atspi/accessible/root";
    for (const auto &[service, path] : childrenOf(a11y, "org.a11y.atspi.Registry", root)) {
        const QString application = nameOf(a11y, service, path);
        for (const auto &[windowService, windowPath] : childrenOf(a11y, service, path))
            out << application + ": " + nameOf(a11y, windowService, windowPath);
    }
    return out;
}

} // namespace

class TestXSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void withoutABusNoneIsStartedAndNothingWritten_data();
    void withoutABusNoneIsStartedAndNothingWritten();
    void screenReadersSeeTheWindow_data();
    void screenReadersSeeTheWindow();

private:
    // The program's environment: the test's own, less any bus, session
    // manager or folders of the user's, plus the X server and the mark.
    QProcessEnvironment programEnvironment(const QString &home, const QString &tmp) const;
    void startProgram(QProcess &program, const QProcessEnvironment &environment);
    bool windowShown() const;

    QProcess xServer_;
    QString display_;
    QByteArray mark_;
    QTemporaryDir temp_{QDir::tempPath() + "/tst_xsession-XXXXXX"};
};

void TestXSession::initTestCase() {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty() || QStandardPaths::findExecutable("xwininfo").isEmpty())
        QSKIP("needs Xvfb and xwininfo (scripts/setup.sh installs them)");
    QString why;
    display_ = kest4::test::startXServer(xServer_, xvfb, "1024x768x24", why);
    QVERIFY2(!display_.isEmpty(), qPrintable(why));
}

void TestXSession::cleanupTestCase() {
    xServer_.terminate();
    xServer_.waitForFinished();
}

void TestXSession::init() {
    QVERIFY(temp_.isValid());
    mark_ = "KEST4_TEST_RUN=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

void TestXSession::cleanup() {
    killMarked(mark_);
}

QProcessEnvironment TestXSession::programEnvironment(const QString &home,
                                                     const QString &tmp) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
                             "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XAUTHORITY",
                             "SESSION_MANAGER", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
        environment.remove(name);
    environment.insert("HOME", home);
    environment.insert("TMPDIR", tmp);
    environment.insert("DISPLAY", display_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    const qsizetype equals = mark_.indexOf('=');
    environment.insert(QString::fromLatin1(mark_.left(equals)),
                       QString::fromLatin1(mark_.mid(equals + 1)));
    return environment;
}

void TestXSession::startProgram(QProcess &program, const QProcessEnvironment &environment) {
    program.setProcessEnvironment(environment);
    // The project folder: the sample set in data/ is found and a round starts.
    program.setWorkingDirectory(QStringLiteral(KEST4_SOURCE_DIR));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KEST4_PROGRAM), {});
    QVERIFY(program.waitForStarted());
}

bool TestXSession::windowShown() const {
    QProcess info;
    info.start("xwininfo", {"-display", display_, "-root", "-tree"});
    return info.waitForFinished() && info.readAllStandardOutput().contains("\"KEST4 - ");
}

void TestXSession::withoutABusNoneIsStartedAndNothingWritten_data() {
    QTest::addColumn<bool>("runtimeFolder");
    // A login session without a user bus: XDG_RUNTIME_DIR is set, no bus in it.
    QTest::newRow("runtime folder, no bus in it") << true;
    // xvfb-run from a shell of no login session.
    QTest::newRow("no runtime folder") << false;
}

void TestXSession::withoutABusNoneIsStartedAndNothingWritten() {
    QFETCH(bool, runtimeFolder);
    const QString root = temp_.path() + "/" + QTest::currentDataTag();
    const QString home = root + "/home", tmp = root + "/tmp", runtime = root + "/run";
    QVERIFY(makeFolders(home, tmp, runtime));
    QProcessEnvironment environment = programEnvironment(home, tmp);
    if (runtimeFolder)
        environment.insert("XDG_RUNTIME_DIR", runtime);
    const QStringList tmpBefore = dbusEntriesInTmp();

    QProcess program;
    startProgram(program, environment);
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 20000);
    // Qt looks for the session bus before the window is shown; a bus it had
    // made start has had time to come up.
    QTest::qWait(1000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));

    const QStringList left = processesMarked(mark_);
    QVERIFY2(left.isEmpty(), qPrintable("still running: " + left.join("; ")));
    QCOMPARE(snapshot(home), QStringList());
    QCOMPARE(snapshot(runtime), QStringList());
    if (!runtimeFolder) {
        // Without XDG_RUNTIME_DIR, Qt 6.4 itself makes an empty runtime
        // folder in TMPDIR as it starts, whatever the program does (it looks
        // there for flatpak-info); later Qt versions no longer do. Only an
        // empty folder can be removed.
        for (const QString &made : QDir(tmp).entryList({"runtime-*"}, QDir::Dirs))
            QVERIFY2(QDir(tmp).rmdir(made), qPrintable(made + " is not empty"));
    }
    QCOMPARE(snapshot(tmp), QStringList());
    QStringList newInTmp = dbusEntriesInTmp();
    newInTmp.removeIf([&](const QString &entry) { return tmpBefore.contains(entry); });
    QCOMPARE(newInTmp, QStringList());
}

void TestXSession::screenReadersSeeTheWindow_data() {
    QTest::addColumn<bool>("addressGiven");
    QTest::newRow("bus address given") << true;
    // The user bus of a login session (systemd --user), in a folder whose
    // name the bus address must escape.
    QTest::newRow("the user bus in the runtime folder") << false;
}

void TestXSession::screenReadersSeeTheWindow() {
    QFETCH(bool, addressGiven);
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
        !QFile::exists("/usr/share/dbus-1/services/org.a11y.Bus.service"))
        QSKIP("needs dbus-daemon and at-spi2-core (scripts/setup.sh installs them)");
    const QString root = temp_.path() + "/" + QTest::currentDataTag();
    const QString home = root + "/home", tmp = root + "/tmp", runtime = root + "/run time,1";
    QVERIFY(makeFolders(home, tmp, runtime));
    QProcessEnvironment environment = programEnvironment(home, tmp);
    environment.insert("XDG_RUNTIME_DIR", runtime);

    // A session bus of the test's own; it starts the accessibility bus and
    // its registry when asked, as a desktop's does.
    QProcess bus;
    bus.setProcessEnvironment(environment);
    bus.setStandardErrorFile(QProcess::nullDevice());
    QStringList busArguments = {"--session", "--nofork", "--print-address=1"};
    if (!addressGiven)
        busArguments << "--address=" + busAddressOf(runtime + "/bus");
    bus.start("dbus-daemon", busArguments);
    QVERIFY(bus.waitForStarted());
    const QString sessionName = QStringLiteral("session ") + QTest::currentDataTag();
    const QString a11yName = QStringLiteral("a11y ") + QTest::currentDataTag();
    const auto stop = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(a11yName);
        QDBusConnection::disconnectFromBus(sessionName);
        bus.terminate();
        bus.waitForFinished();
    });
    QDeadlineTimer deadline(20000);
    while (!bus.canReadLine() && !deadline.hasExpired())
        bus.waitForReadyRead(200);
    const QString address = QString::fromLatin1(bus.readLine().trimmed());
    QVERIFY(!address.isEmpty());
    if (addressGiven)
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    else
        QVERIFY(QFileInfo(runtime + "/bus").exists());

    {
        QDBusConnection session = QDBusConnection::connectToBus(address, sessionName);
        QVERIFY2(session.isConnected(), qPrintable(session.lastError().message()));
        // What a screen reader does when it starts: accessibility on.
        QDBusMessage enable = QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set");
        enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
               << QVariant::fromValue(QDBusVariant(true));
        const QDBusMessage enabled = session.call(enable);
        QVERIFY2(enabled.type() == QDBusMessage::ReplyMessage, qPrintable(enabled.errorMessage()));
        const QDBusMessage a11yAddress = session.call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        QVERIFY2(a11yAddress.type() == QDBusMessage::ReplyMessage,
                 qPrintable(a11yAddress.errorMessage()));
        QDBusConnection a11y = QDBusConnection::connectToBus(
            a11yAddress.arguments().constFirst().toString(), a11yName);
        QVERIFY2(a11y.isConnected(), qPrintable(a11y.lastError().message()));

        QProcess program;
        startProgram(program, environment);
        QStringList seen;
        QTRY_VERIFY2_WITH_TIMEOUT((seen = accessibleWindows(a11y))
                                      .join("\n")
                                      .contains("KEST4: KEST4 - spot the faulty phrase"),
                                  qPrintable("seen: " + seen.join("; ")), 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }
}

QTEST_GUILESS_MAIN(TestXSession)
#include "tst_xsession.moc"

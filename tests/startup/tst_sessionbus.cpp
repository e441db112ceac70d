// Which session bus the program gives Qt: the one it is given, else the
// user's bus of the login session, else an address no bus can have.
#include "SessionBus.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kest4;

namespace {

// A socket file at `path`, as a bus listening there has: bound, then
// closed (the file stays).
bool makeSocket(const QByteArray &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

enum class Bus { None, Socket, PlainFile, OthersSocket };

} // namespace

Q_DECLARE_METATYPE(Bus)

class TestSessionBus : public QObject {
    Q_OBJECT

private slots:
    void address_data();
    void address();
};

void TestSessionBus::address_data() {
    QTest::addColumn<QByteArray>("given");         // null: not set
    QTest::addColumn<QByteArray>("runtimeFolder"); // null: not set; else below a temp folder
    QTest::addColumn<Bus>("bus");                  // what runtimeFolder/bus is
    QTest::addColumn<QByteArray>("expected");      // null: leave the environment as it is;
                                                   // "@" stands for the temp folder
    const QByteArray none = kNoSessionBus;
    QTest::newRow("given") << QByteArray("unix:path=/run/user/1000/bus") << QByteArray("r")
                           << Bus::Socket << QByteArray();
    QTest::newRow("given, without a runtime folder")
        << QByteArray("tcp:host=localhost,port=1") << QByteArray() << Bus::None << QByteArray();
    QTest::newRow("empty, as not given") << QByteArray("") << QByteArray() << Bus::None << none;
    QTest::newRow("no runtime folder") << QByteArray() << QByteArray() << Bus::None << none;
    QTest::newRow("empty runtime folder") << QByteArray() << QByteArray("") << Bus::None << none;
    QTest::newRow("runtime folder without a bus")
        << QByteArray() << QByteArray("r") << Bus::None << none;
    QTest::newRow("bus is a plain file")
        << QByteArray() << QByteArray("r") << Bus::PlainFile << none;
    QTest::newRow("bus is another user's socket")
        << QByteArray() << QByteArray("r") << Bus::OthersSocket << none;
    QTest::newRow("the user's bus")
        << QByteArray() << QByteArray("r") << Bus::Socket << QByteArray("unix:path=@/r/bus");
    // Blanks, the address's own separators, '%' and non-ASCII bytes are escaped.
    QTest::newRow("the user's bus, a folder name to escape")
        << QByteArray() << QByteArray("a b,c;d=\xc3\xa9%") << Bus::Socket
        << QByteArray("unix:path=@/a%20b%2cc%3bd%3d%c3%a9%25/bus");
}

void TestSessionBus::address() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, runtimeFolder);
    QFETCH(Bus, bus);
    QFETCH(QByteArray, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray root = QFile::encodeName(temp.path());
    QByteArray runtime;
    if (!runtimeFolder.isEmpty()) {
        runtime = root + "/" + runtimeFolder;
        QVERIFY(QDir().mkpath(QFile::decodeName(runtime)));
        const QByteArray busPath = runtime + "/bus";
        if (bus == Bus::Socket || bus == Bus::OthersSocket)
            QVERIFY(makeSocket(busPath));
        if (bus == Bus::PlainFile) {
            QFile file(QFile::decodeName(busPath));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (bus == Bus::OthersSocket) {
            if (::geteuid() != 0)
                QSKIP("only root can give a socket to another user");
            QCOMPARE(::chown(busPath.constData(), 65534, 65534), 0);
        }
    } else if (!runtimeFolder.isNull()) {
        runtime = "";
    }

    const auto address = sessionBusAddress(given.isNull() ? nullptr : given.constData(),
                                           runtime.isNull() ? nullptr : runtime.constData());
    if (expected.isNull()) {
        QVERIFY2(!address, address ? address->c_str() : "");
        return;
    }
    QVERIFY(address);
    QCOMPARE(QByteArray::fromStdString(*address), expected.replace("@", root));
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"

// Saving a file: a failure at any step leaves the old file byte for byte as
// it was and no file of ours in its folder, and says why in words; a save
// keeps the file's permissions and owner, follows a symbolic link, and the
// stamps tell a file another program replaced.
#include "SafeSave.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kest4;

namespace {

constexpr uid_t kNobody = 65534;
const QByteArray kOldText = "rOld phrase.|Why.\r\nwOld phrase!|Why not.\r\n";

std::string toStd(const QString &s) {
    return QFile::encodeName(s).toStdString();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

mode_t modeOf(const QString &path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A tmpfs of its own at `folder`, unmounted when it goes.
class Mount {
public:
    Mount(const QString &folder, const char *options, unsigned long flags = 0)
        : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", flags, options) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~Mount() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString why() const { return QString::fromLocal8Bit(std::strerror(error_)); }
    // Makes the file system read-only from now on.
    bool remountReadOnly() {
        return ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// Saves as the unprivileged user "nobody", in a child process: the tests
// run as root, whom no permission stops. `ran` is false, with the reason in
// `result`, where the child cannot drop privileges.
SaveResult saveAsNobody(const std::string &path, const QByteArray &bytes, bool &ran) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string out;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            out = "S" + std::string(std::strerror(errno));
        } else {
            const SaveResult r =
                saveFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
            out = (r.saved ? "1" : "0") + r.reason;
        }
        [[maybe_unused]] const ssize_t wrote = ::write(pipeEnds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ran = !out.startsWith('S') && !out.isEmpty();
    return {out.startsWith('1'), out.mid(1).toStdString(), std::nullopt};
}

} // namespace

class TestSafeSave : public QObject {
    Q_OBJECT

private slots:
    void init() { ::umask(022); }
    void failureLeavesTheFileWhole_data();
    void failureLeavesTheFileWhole();
    void saveReplacesTheBytes_data();
    void saveReplacesTheBytes();
    void permissionsKept_data();
    void permissionsKept();
    void ownerKept();
    void newFileTakesTheUmask_data();
    void newFileTakesTheUmask();
    void symbolicLinkFollowed();
    void stamps();
};

void TestSafeSave::failureLeavesTheFileWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full, a write fails part way") << "writer ENOSPC"
                                                       << "disk is full";
    QTest::newRow("quota full, a write fails") << "writer EDQUOT"
                                               << "quota is full";
    QTest::newRow("disk full, a small file system") << "tmpfs full"
                                                    << "disk is full";
    QTest::newRow("read-only file system") << "tmpfs read-only"
                                           << "read-only";
    QTest::newRow("a folder we may not write in") << "nobody, folder 0555"
                                                  << "Permission denied";
    QTest::newRow("a file we may not write") << "nobody, file 0644"
                                             << "Permission denied";
    QTest::newRow("a name too long") << "long name"
                                     << "too long";
    QTest::newRow("the folder removed") << "folder removed"
                                        << "folder no longer exists";
    QTest::newRow("a folder in place of the file") << "folder at path"
                                                   << "folder stands";
    QTest::newRow("a pipe in place of the file") << "fifo at path"
                                                 << "other than a file";
    QTest::newRow("a path through a file") << "file as folder"
                                           << "folder no longer exists";
}

void TestSafeSave::failureLeavesTheFileWhole() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Others may pass through, for the unprivileged rows.
    QVERIFY(::chmod(QFile::encodeName(temp.path()).constData(), 0755) == 0);
    QString folder = temp.filePath("sets");
    QVERIFY(QDir().mkdir(folder));
    std::optional<Mount> mount;
    if (how.startsWith("tmpfs")) {
        mount.emplace(folder, "size=16k,mode=0755");
        if (!mount->mounted())
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " + mount->why()));
    }
    QString path = folder + "/set.txt";
    writeFile(path, kOldText, 0666);
    QByteArray newText = "rNew phrase.|Why.\n" + QByteArray(64 * 1024, 'x') + "\n";
    WriteBytes writer;
    SaveResult result;

    if (how.startsWith("writer")) {
        const int error = how.endsWith("ENOSPC") ? ENOSPC : EDQUOT;
        auto written = std::make_shared<std::size_t>(0);
        writer = [written, error](int fd, const char *from, std::size_t bytes) -> std::ptrdiff_t {
            if (*written >= 10'000) {
                errno = error;
                return -1;
            }
            const std::size_t part = std::min<std::size_t>(bytes, 4096);
            *written += part;
            return ::write(fd, from, part);
        };
    } else if (how == "tmpfs read-only") {
        QVERIFY(mount->remountReadOnly());
    } else if (how == "nobody, folder 0555") {
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    } else if (how == "nobody, file 0644") {
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (how == "long name") {
        path = folder + "/" + QString(300, 'n') + ".txt";
    } else if (how == "folder removed") {
        QVERIFY(QDir(folder).removeRecursively());
        path = folder + "/set.txt";
        folder = temp.path();
    } else if (how == "folder at path") {
        path = folder + "/lesson";
        QVERIFY(QDir().mkdir(path));
    } else if (how == "fifo at path") {
        path = folder + "/pipe";
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (how == "file as folder") {
        path = folder + "/set.txt/inner.txt";
    }

    const QStringList before = entries(folder);
    const QByteArray oldBytes = readFile(folder + "/set.txt");
    if (how.startsWith("nobody")) {
        bool ran = false;
        result = saveAsNobody(toStd(path), newText, ran);
        if (!ran)
            QSKIP(qPrintable("cannot save as an unprivileged user: " +
                             QString::fromStdString(result.reason)));
    } else {
        result =
            saveFile(toStd(path),
                     std::string_view(newText.constData(), std::size_t(newText.size())), writer);
    }
    QVERIFY(!result.saved);
    QVERIFY(!result.stamp.has_value());
    QVERIFY2(QString::fromStdString(result.reason).contains(reason, Qt::CaseInsensitive),
             result.reason.c_str());
    QCOMPARE(entries(folder), before);
    QCOMPARE(readFile(folder + "/set.txt"), oldBytes);
    if (how != "folder removed")
        QCOMPARE(oldBytes, kOldText);
}

void TestSafeSave::saveReplacesTheBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("trickle"); // the writer takes a few bytes at a time, and is interrupted
    QTest::newRow("a set") << QByteArray("rNew.|Why.\r\nwNew!|Why not.\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("binary bytes") << QByteArray("\0\xFF\x80\r\n\0", 6) << false;
    QTest::newRow("a large text, written in short pieces") << QByteArray(300'000, 'r') << true;
}

void TestSafeSave::saveReplacesTheBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, trickle);
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText);
    WriteBytes writer;
    if (trickle) {
        auto calls = std::make_shared<int>(0);
        writer = [calls](int fd, const char *from, std::size_t n) -> std::ptrdiff_t {
            if (++*calls % 5 == 0) {
                errno = EINTR;
                return -1;
            }
            return ::write(fd, from, std::min<std::size_t>(n, 777));
        };
    }
    const auto before = stampOf(toStd(path));
    const SaveResult result = saveFile(
        toStd(path), std::string_view(bytes.constData(), std::size_t(bytes.size())), writer);
    QVERIFY2(result.saved, result.reason.c_str());
    QVERIFY(result.reason.empty());
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(entries(temp.path()), QStringList{"set.txt"});
    // Our own save makes a new file, whose stamp the save gives.
    QVERIFY(result.stamp.has_value());
    QVERIFY(stampOf(toStd(path)) == result.stamp);
    QVERIFY(result.stamp != before);
}

void TestSafeSave::permissionsKept_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0640") << 0640;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0664, beyond the umask") << 0664;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0444, root may write it") << 0444;
    QTest::newRow("set-group-ID") << 02755;
}

void TestSafeSave::permissionsKept() {
    QFETCH(int, mode);
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText, static_cast<mode_t>(mode));
    QCOMPARE(modeOf(path), mode_t(mode));
    const SaveResult result = saveFile(toStd(path), "rNew.\nwNew!\n");
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(modeOf(path), mode_t(mode));
    QCOMPARE(readFile(path), QByteArray("rNew.\nwNew!\n"));
}

void TestSafeSave::ownerKept() {
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another owner");
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText, 0640);
    QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
    const SaveResult result = saveFile(toStd(path), "rNew.\n");
    QVERIFY2(result.saved, result.reason.c_str());
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(st.st_uid, kNobody);
    QCOMPARE(st.st_gid, gid_t(kNobody));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void TestSafeSave::newFileTakesTheUmask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("002") << 002 << 0664;
}

void TestSafeSave::newFileTakesTheUmask() {
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir temp;
    const QString path = temp.filePath("new set.txt");
    QVERIFY(!stampOf(toStd(path)).has_value());
    ::umask(static_cast<mode_t>(mask));
    const SaveResult result = saveFile(toStd(path), "rNew.\nwNew!\n");
    ::umask(022);
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(modeOf(path), mode_t(mode));
    QCOMPARE(readFile(path), QByteArray("rNew.\nwNew!\n"));
    QCOMPARE(entries(temp.path()), QStringList{"new set.txt"});
}

// The link stays a link; the file it names, in its own folder, is written.
void TestSafeSave::symbolicLinkFollowed() {
    QTemporaryDir temp;
    QVERIFY(QDir().mkdir(temp.filePath("real")) && QDir().mkdir(temp.filePath("links")));
    const QString real = temp.filePath("real/set.txt");
    writeFile(real, kOldText, 0640);
    const QString relative = temp.filePath("links/relative.txt");
    const QString chained = temp.filePath("links/chained.txt");
    QVERIFY(QFile::link("../real/set.txt", relative));
    QVERIFY(::symlink("relative.txt", QFile::encodeName(chained).constData()) == 0);

    SaveResult result = saveFile(toStd(chained), "rThrough two links.\n");
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(readFile(real), QByteArray("rThrough two links.\n"));
    QCOMPARE(modeOf(real), mode_t(0640));
    QVERIFY(QFileInfo(relative).isSymLink() && QFileInfo(chained).isSymLink());
    QCOMPARE(entries(temp.filePath("real")), QStringList{"set.txt"});
    QCOMPARE(entries(temp.filePath("links")), (QStringList{"chained.txt", "relative.txt"}));

    // A link to a file not there yet makes it.
    const QString dangling = temp.filePath("links/dangling.txt");
    QVERIFY(QFile::link(temp.filePath("real/later.txt"), dangling));
    result = saveFile(toStd(dangling), "rLater.\n");
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(readFile(temp.filePath("real/later.txt")), QByteArray("rLater.\n"));
    QVERIFY(QFileInfo(dangling).isSymLink());

    // A loop of links is refused.
    const QString loop = temp.filePath("links/loop");
    QVERIFY(::symlink("loop", QFile::encodeName(loop).constData()) == 0);
    result = saveFile(toStd(loop), "x");
    QVERIFY(!result.saved);
    QVERIFY2(QString::fromStdString(result.reason).contains("symbolic links"),
             result.reason.c_str());
}

void TestSafeSave::stamps() {
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    QVERIFY(!stampOf(toStd(path)).has_value());
    writeFile(path, kOldText);
    const auto opened = stampOf(toStd(path));
    QVERIFY(opened.has_value());
    QVERIFY(stampOf(toStd(path)) == opened);
    QCOMPARE(opened->size, std::uint64_t(kOldText.size()));

    // Another program puts a file of the same size in its place.
    const QString other = temp.filePath("other.txt");
    writeFile(other, QByteArray(kOldText).replace("Old", "New"));
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) ==
            0);
    const auto replaced = stampOf(toStd(path));
    QVERIFY(replaced.has_value());
    QVERIFY(replaced != opened);

    // Another program writes it in place: same file, same size, a later time.
    writeFile(path, QByteArray(kOldText).replace("Old", "Odd"));
    const struct timespec later[2] = {{0, UTIME_OMIT},
                                      {replaced->modifiedNs / 1'000'000'000 + 5, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0) == 0);
    const auto rewritten = stampOf(toStd(path));
    QCOMPARE(rewritten->inode, replaced->inode);
    QVERIFY(rewritten != replaced);

    QVERIFY(QFile::remove(path));
    QVERIFY(!stampOf(toStd(path)).has_value());
}

QTEST_APPLESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"

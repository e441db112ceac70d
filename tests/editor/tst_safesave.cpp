// Saving a file: a failure at any step leaves the old file byte for byte as
// it was and no file of ours in its folder, and says why in words; a save
// keeps the file's permissions and owner, follows a symbolic link, and the
// stamps tell a file another program replaced.
#include "Recovery.h"
#include "SafeSave.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kest4;

namespace {

constexpr uid_t kNobody = 65534;
// The text has \r\n line ends, so the byte-for-byte comparisons would show any change a save made
// to line endings.
const QByteArray kOldText = "rOld phrase.|Why.\r\nwOld phrase!|Why not.\r\n";

std::string toStd(const QString &s) {
    // Paths go through the local file name encoding before they reach the POSIX calls below.
    return QFile::encodeName(s).toStdString();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // The marker makes a missing file differ from an empty one in comparisons. Where the file is
    // missing both before and after a save, both reads give the marker and they still compare
    // equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644) {
    QFile file(path);
    // QFile applies the umask when it creates a file, so the mode is set afterwards. This leaves
    // the file with exactly `mode`, and it also sets the mode of a file that already existed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QStringList entries(const QString &folder) {
    // Hidden names are listed too, so dot-named leftovers of a save show up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

mode_t modeOf(const QString &path) {
    // stat follows links. If the call fails, the zeroed struct gives mode 0.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A tmpfs of its own at `folder`, unmounted when it goes.
class Mount {
public:
    Mount(const QString &folder, const char *options, unsigned long flags = 0)
        : folder_(QFile::encodeName(folder)) {
        // Mounting needs privilege. errno is saved at once, because a later call could overwrite
        // it before why() reads it.
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", flags, options) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~Mount() {
        // A detached unmount succeeds even while something still holds the mount.
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString why() const { return QString::fromLocal8Bit(std::strerror(error_)); }
    // Makes the file system read-only from now on.
    bool remountReadOnly() {
        // The remount comes after the old file has been written, so that file exists on a file
        // system that no longer accepts writes.
        return ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// Who saves: the tests run as root, whom no permission stops, so a save
// that meets permissions runs as another user in a child process.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
const User kRoot{0, 0, {}};
const User kNobodyUser{kNobody, kNobody, {}};
// A teacher and a colleague, both in the staff group.
constexpr gid_t kStaff = 3500;
const User kTeacher{3001, 3001, {3001, kStaff}};
const User kColleague{3002, 3002, {3002, kStaff}};

// Runs `save` as `user` in a child and hands its result back. `ran` is
// false, with the reason in the result, where the child cannot drop
// privileges.
SaveResult saveAsUser(const User &user, const std::function<SaveResult()> &save, bool &ran) {
    // Root needs no privileges dropped, so the save runs in this process.
    if (user.uid == 0) {
        ran = true;
        return save();
    }
    // The pipe carries the child's result back as text.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string out;
        // Groups and the gid are changed before the uid. Once the uid is no longer root, the
        // process could not change them any more.
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
            ::setuid(user.uid) != 0) {
            // The leading 'S' marks a failure to switch user. The parent reads it as "did not run"
            // and passes the message on as the reason.
            out = "S" + std::string(std::strerror(errno));
        } else {
            const SaveResult r = save();
            // The encoding is one character for saved, one for way, one for cause and one for
            // fileKept, followed by the reason. For example, a save that succeeded with way 2,
            // cause 0 and the file kept, with no reason, is sent as "1201".
            out = std::string(r.saved ? "1" : "0") + char('0' + int(r.way)) +
                  char('0' + int(r.cause)) + (r.fileKept ? "1" : "0") + r.reason;
        }
        // _exit skips the exit handlers and the test teardown that the forked child inherited from
        // the parent.
        [[maybe_unused]] const ssize_t wrote = ::write(pipeEnds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray out;
    char buffer[512];
    // Reading stops at end of file. That comes once the child's write end closes when it exits,
    // and it can come only because the parent closed its own copy of the write end just before.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Fewer than four bytes means the child died before it reported. The test then treats the save
    // as not run, with an empty reason.
    ran = !out.startsWith('S') && out.size() >= 4;
    SaveResult result;
    if (!ran) {
        result.reason = out.mid(1).toStdString();
        return result;
    }
    result.saved = out.at(0) == '1';
    // The digits are cast back to the enums by the same offset from '0' that the child used.
    result.way = SaveWay(out.at(1) - '0');
    result.cause = InPlaceCause(out.at(2) - '0');
    result.fileKept = out.at(3) == '1';
    result.reason = out.mid(4).toStdString();
    return result;
}

SaveResult saveAsUser(const User &user, const std::string &path, const QByteArray &bytes,
                      bool &ran) {
    // The lambda captures `path` and `bytes` by reference, which is sound only because the call
    // returns before they go out of scope.
    return saveAsUser(
        user,
        [&] {
            return saveFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        },
        ran);
}

// What a tool that is not ours says of a file's ACL and extended attributes.
QString toolSays(const QString &program, const QStringList &arguments) {
    // Standard error is appended to standard output, so an error from the tool also shows up when
    // outputs are compared.
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000))
        return "<" + program + " did not finish>";
    return QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError());
}
QString aclOf(const QString &path) {
    // --numeric keeps the test users, who may have no names on the system, as numbers.
    // --omit-header drops the comment lines.
    return toolSays("getfacl", {"--omit-header", "--absolute-names", "--numeric", path});
}
QString attributesOf(const QString &path) {
    // --match=- widens the dump beyond the default user attributes.
    return toolSays("getfattr", {"--dump", "--match=-", "--absolute-names", path});
}
bool run(const QString &program, const QStringList &arguments) {
    // Any nonzero code fails, including the negative codes QProcess returns when the program could
    // not start or crashed.
    return QProcess::execute(program, arguments) == 0;
}

// The inode tells whether a save wrote into the same file or put a new one in its place.
struct Owner {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    ino_t inode;
    bool operator==(const Owner &) const = default;
};
Owner ownerOf(const QString &path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
}
bool chown(const QString &path, uid_t uid, gid_t gid) {
    // lchown changes a link itself instead of the file it points to.
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}
bool chmod(const QString &path, mode_t mode) {
    // The global :: is needed because this helper shadows chmod inside the namespace.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestSafeSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Kept text that cannot go beside a set goes here, not to the home.
        QVERIFY(state_.isValid());
        // This is set before any test runs, so every fallback path computed in the run lands in
        // the temporary folder, which is removed together with `state_`.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    }
    // Runs before each test, so a test that changed the umask cannot affect the next one.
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
    void diskChanges();
    void eachSetupSavesTheWayThatKeepsIt_data();
    void eachSetupSavesTheWayThatKeepsIt();
    void aKilledSaveLeavesTheFileWholeAndNothingBehind_data();
    void aKilledSaveLeavesTheFileWholeAndNothingBehind();
    void leftoversOfOthersAndOfRunningSavesAreKept();
    void theRecoveryFileIsTheOwnersAlone();
    void keptTextGoesToTheStateFolderWhereItCannotGoBeside_data();
    void keptTextGoesToTheStateFolderWhereItCannotGoBeside();

private:
    // The folder lives as long as the test object, because XDG_STATE_HOME points into it for the
    // whole run.
    QTemporaryDir state_;
};

void TestSafeSave::failureLeavesTheFileWhole_data() {
    // `how` is a short command that failureLeavesTheFileWhole parses by its prefix. `reason` is a
    // fragment that must appear in the message, compared without regard to case.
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
    // In place (the file has a second name): the old bytes are written back.
    QTest::newRow("in place, disk full part way") << "in place, writer ENOSPC"
                                                  << "disk is full";
    QTest::newRow("in place, a small file system") << "in place, tmpfs full"
                                                   << "disk is full";
    QTest::newRow("in place, read-only file system") << "in place, tmpfs read-only"
                                                     << "read-only";
    QTest::newRow("a new file in a folder we may not write in") << "nobody, folder 0555"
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
    // Here set.txt is a file used as if it were a folder on the path. The expected wording is the
    // same as for a removed folder.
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
    const bool inPlace = how.startsWith("in place, ");
    if (inPlace)
        how = how.mid(10);
    if (how.startsWith("tmpfs")) {
        // The limit is 16 KiB. The old text of a few dozen bytes fits, while the 64 KiB new text
        // cannot.
        mount.emplace(folder, "size=16k,mode=0755");
        if (!mount->mounted())
            QSKIP(qPrintable("a tmpfs cannot be mounted here: " + mount->why()));
    }
    QString path = folder + "/set.txt";
    // Mode 0666 lets any user write the old file. The row for a file we may not write narrows it
    // to 0644 below.
    writeFile(path, kOldText, 0666);
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(folder + "/second name.txt").constData()) == 0);
    // At 64 KiB, the new text is larger than both the small file system and the writer's
    // 10,000-byte limit, so every failure comes before the save is complete.
    QByteArray newText = "rNew phrase.|Why.\n" + QByteArray(64 * 1024, 'x') + "\n";
    WriteBytes writer;
    SaveResult result;

    if (how.startsWith("writer")) {
        const int error = how.endsWith("ENOSPC") ? ENOSPC : EDQUOT;
        // The counter is shared, so every copy of the std::function counts the same bytes.
        auto written = std::make_shared<std::size_t>(0);
        writer = [written, error](int fd, const char *from, std::size_t bytes) -> std::ptrdiff_t {
            // The parts are 4096 bytes, so the count goes 0, 4096, 8192, 12,288. Three calls
            // succeed, and the fourth fails with the chosen errno, which leaves the file partly
            // written.
            if (*written >= 10'000) {
                errno = error;
                return -1;
            }
            // Capping each part forces several writer calls, so the failure lands in the middle of
            // the file instead of at its start.
            const std::size_t part = std::min<std::size_t>(bytes, 4096);
            *written += part;
            return ::write(fd, from, part);
        };
    } else if (how == "tmpfs read-only") {
        QVERIFY(mount->remountReadOnly());
    } else if (how == "nobody, folder 0555") {
        // The folder becomes 0555 and the target is a name that does not exist yet. The
        // unprivileged user can neither write the folder nor make the file.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        path = folder + "/new.txt";
    } else if (how == "nobody, file 0644") {
        // With the folder open to all, the file's own 0644 mode under root is the only thing
        // standing against the unprivileged saver.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (how == "long name") {
        // The name is 304 characters, longer than the usual 255-byte limit for a single name.
        path = folder + "/" + QString(300, 'n') + ".txt";
    } else if (how == "folder removed") {
        QVERIFY(QDir(folder).removeRecursively());
        path = folder + "/set.txt";
        // `folder` becomes the parent, so the checks below look there. set.txt reads as the marker
        // both before and after the save, which is why the check against kOldText is skipped for
        // this row.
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

    // The snapshot is taken after setup, so only files the save itself adds would change the
    // listing.
    const QStringList before = entries(folder);
    const QByteArray oldBytes = readFile(folder + "/set.txt");
    if (how.startsWith("nobody")) {
        bool ran = false;
        result = saveAsUser(kNobodyUser, toStd(path), newText, ran);
        if (!ran)
            QSKIP(qPrintable("cannot save as an unprivileged user: " +
                             QString::fromStdString(result.reason)));
    } else {
        // The writer stays empty except in the writer rows.
        SaveOptions options;
        options.writeBytes = writer;
        result =
            saveFile(toStd(path),
                     std::string_view(newText.constData(), std::size_t(newText.size())), options);
    }
    QVERIFY(!result.saved);
    QVERIFY(result.fileKept);
    QVERIFY(!result.stamp.has_value());
    // The reason is printed on failure, so a mismatch shows the actual message.
    QVERIFY2(QString::fromStdString(result.reason).contains(reason, Qt::CaseInsensitive),
             result.reason.c_str());
    QCOMPARE(entries(folder), before);
    QCOMPARE(readFile(folder + "/set.txt"), oldBytes);
    if (how != "folder removed")
        QCOMPARE(oldBytes, kOldText);
    // The file's other name must also show the old bytes. This confirms the in-place rows wrote
    // the old text back.
    if (inPlace)
        QCOMPARE(readFile(folder + "/second name.txt"), kOldText);
}

void TestSafeSave::saveReplacesTheBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("trickle"); // the writer takes a few bytes at a time, and is interrupted
    QTest::newRow("a set") << QByteArray("rNew.|Why.\r\nwNew!|Why not.\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The length is given explicitly because the literal starts with a NUL byte.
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
        // Every fifth call fails with EINTR, and the others write at most 777 bytes. For 300,000
        // bytes that is 387 writes spread over 483 calls, 96 of them interrupted.
        writer = [calls](int fd, const char *from, std::size_t n) -> std::ptrdiff_t {
            if (++*calls % 5 == 0) {
                errno = EINTR;
                return -1;
            }
            return ::write(fd, from, std::min<std::size_t>(n, 777));
        };
    }
    // The stamp is taken before saving, to show below that the save produced a different file.
    const auto before = stampOf(toStd(path));
    SaveOptions options;
    options.writeBytes = writer;
    const SaveResult result = saveFile(
        toStd(path), std::string_view(bytes.constData(), std::size_t(bytes.size())), options);
    QVERIFY2(result.saved, result.reason.c_str());
    QVERIFY(result.reason.empty());
    QCOMPARE(readFile(path), bytes);
    // Only set.txt is left, so the file the save wrote ended up under the set's name.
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
    // A file created fresh under umask 022 would lose group write. Keeping 0664 shows the save
    // carried the old mode over.
    QTest::newRow("0664, beyond the umask") << 0664;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0444, root may write it") << 0444;
    // The set-group-ID bit must survive as well.
    QTest::newRow("set-group-ID") << 02755;
}

void TestSafeSave::permissionsKept() {
    QFETCH(int, mode);
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText, static_cast<mode_t>(mode));
    // Confirms the starting mode, so the comparison after saving is meaningful.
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
    // Root gives the file away first. A replaced file would have to be given back to that owner.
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
    // A new file gets 0666 with the umask bits cleared: 0666 & ~022 = 0644.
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
    // Only the new file remains, with nothing else left beside it.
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
    // The target is relative, so it must be resolved from the links folder and not from the
    // working directory.
    QVERIFY(QFile::link("../real/set.txt", relative));
    // This link points to another link, so resolving takes two steps before it reaches the real
    // file.
    QVERIFY(::symlink("relative.txt", QFile::encodeName(chained).constData()) == 0);

    SaveResult result = saveFile(toStd(chained), "rThrough two links.\n");
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(readFile(real), QByteArray("rThrough two links.\n"));
    QCOMPARE(modeOf(real), mode_t(0640));
    QVERIFY(QFileInfo(relative).isSymLink() && QFileInfo(chained).isSymLink());
    // No file is left in the real folder besides the set.
    QCOMPARE(entries(temp.filePath("real")), QStringList{"set.txt"});
    // Both links still exist and nothing was added beside them.
    QCOMPARE(entries(temp.filePath("links")), (QStringList{"chained.txt", "relative.txt"}));

    // A link to a file not there yet makes it.
    const QString dangling = temp.filePath("links/dangling.txt");
    // The link is absolute and points to a file that does not exist yet.
    QVERIFY(QFile::link(temp.filePath("real/later.txt"), dangling));
    result = saveFile(toStd(dangling), "rLater.\n");
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(readFile(temp.filePath("real/later.txt")), QByteArray("rLater.\n"));
    QVERIFY(QFileInfo(dangling).isSymLink());

    // A loop of links is refused.
    const QString loop = temp.filePath("links/loop");
    // The link names itself, so it can never be resolved.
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
    // Two stamps of an unchanged file compare equal.
    QVERIFY(stampOf(toStd(path)) == opened);
    QCOMPARE(opened->size, std::uint64_t(kOldText.size()));

    // Another program puts a file of the same size in its place.
    const QString other = temp.filePath("other.txt");
    // Replacing "Old" with "New" keeps the length, so only the file's identity differs from the
    // opened stamp.
    writeFile(other, QByteArray(kOldText).replace("Old", "New"));
    // The rename puts a different inode under the same name.
    QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) ==
            0);
    const auto replaced = stampOf(toStd(path));
    QVERIFY(replaced.has_value());
    QVERIFY(replaced != opened);

    // Another program writes it in place: same file, same size, a later time.
    writeFile(path, QByteArray(kOldText).replace("Old", "Odd"));
    // UTIME_OMIT leaves the access time alone. The modification time is set to a whole second 5 s
    // after the replaced stamp.
    const struct timespec later[2] = {{0, UTIME_OMIT},
                                      {replaced->modifiedNs / 1'000'000'000 + 5, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0) == 0);
    const auto rewritten = stampOf(toStd(path));
    // writeFile truncates and rewrites the same inode. Only the time tells the stamps apart.
    QCOMPARE(rewritten->inode, replaced->inode);
    QVERIFY(rewritten != replaced);

    QVERIFY(QFile::remove(path));
    // A missing file has no stamp at all.
    QVERIFY(!stampOf(toStd(path)).has_value());
}

void TestSafeSave::diskChanges() {
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    const QString other = temp.filePath("other.txt");
    writeFile(path, kOldText, 0640);
    writeFile(other, "rSomeone else's.\n");
    const std::optional<FileStamp> opened = stampOf(toStd(path));
    // A plain file is not a link and leads nowhere.
    QVERIFY(opened && !opened->isLink && opened->leadsTo.empty());
    QCOMPARE(opened->mode, 0640u);
    QCOMPARE(diskChange(*opened, stampOf(toStd(path))), DiskChange::None);

    // Another inode with the same size and modification time.
    const QString copy = temp.filePath("copy.txt");
    // "Odd" keeps the length, so the size matches the opened stamp.
    writeFile(copy, QByteArray(kOldText).replace("Old", "Odd"), 0640);
    // The copy's modification time is set to the opened one, down to the nanosecond. After the
    // rename, only the inode differs.
    const struct timespec same[2] = {
        {0, UTIME_OMIT}, {opened->modifiedNs / 1'000'000'000, opened->modifiedNs % 1'000'000'000}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), same, 0) == 0);
    QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) ==
            0);
    const auto replaced = stampOf(toStd(path));
    QCOMPARE(replaced->size, opened->size);
    QCOMPARE(replaced->modifiedNs, opened->modifiedNs);
    QCOMPARE(diskChange(*opened, replaced), DiskChange::Replaced);

    // The same inode written in place, its modification time put back: the
    // change time still tells.
    writeFile(path, kOldText, 0640);
    const auto before = stampOf(toStd(path));
    // The pause lets the change time of the next write differ from the one recorded in `before`.
    QTest::qWait(10);
    writeFile(path, QByteArray(kOldText).replace("Old", "Odd"), 0640);
    // The modification time is put back exactly. Only the change time, which utimensat also moves
    // forward, still tells the stamps apart.
    const struct timespec back[2] = {
        {0, UTIME_OMIT}, {before->modifiedNs / 1'000'000'000, before->modifiedNs % 1'000'000'000}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), back, 0) == 0);
    QCOMPARE(diskChange(*before, stampOf(toStd(path))), DiskChange::Changed);

    // The name made a link to another file, then to a third, then to nothing.
    const auto plain = stampOf(toStd(path));
    // The plain file is replaced by a link to `other`.
    QVERIFY(QFile::remove(path) && QFile::link(other, path));
    const auto linked = stampOf(toStd(path));
    QVERIFY(linked->isLink);
    QCOMPARE(QString::fromStdString(linked->leadsTo), other);
    QCOMPARE(diskChange(*plain, linked), DiskChange::Relinked);
    // A second stamp of the same link compares equal.
    QCOMPARE(diskChange(*linked, stampOf(toStd(path))), DiskChange::None);
    QVERIFY(QFile::remove(path) && QFile::link(temp.filePath("third.txt"), path));
    const auto dangling = stampOf(toStd(path));
    // A link to a missing file has a stamp with inode 0.
    QVERIFY(dangling && dangling->isLink && dangling->inode == 0);
    QCOMPARE(diskChange(*linked, dangling), DiskChange::Relinked);
    // A link made a plain file again: another file.
    QVERIFY(QFile::remove(path));
    writeFile(path, kOldText);
    // The name is a plain file again. Against the link stamp, that counts as another file.
    QCOMPARE(diskChange(*linked, stampOf(toStd(path))), DiskChange::Replaced);
    QVERIFY(QFile::remove(path));
    // No file under the name any more is reported as Gone.
    QCOMPARE(diskChange(*linked, stampOf(toStd(path))), DiskChange::Gone);
}

// Each row: how the set and its folder stand, who saves, which way the save
// goes, and what must hold afterwards. Checked with getfacl and getfattr.
void TestSafeSave::eachSetupSavesTheWayThatKeepsIt_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("saver");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("words");
    // The enums are stored as ints because the QTest columns are int columns.
    const auto row = [](const char *name, const char *setup, const char *saver, SaveWay way,
                        InPlaceCause cause, const char *words) {
        QTest::newRow(name) << setup << saver << int(way) << int(cause) << words;
    };
    row("a plain file", "plain", "root", SaveWay::Replaced, InPlaceCause::None, "old one's place");
    row("the teacher's own file", "plain, the teacher's", "teacher", SaveWay::Replaced,
        InPlaceCause::None, "old one's place");
    row("a new file", "none", "teacher", SaveWay::NewFile, InPlaceCause::None, "new file");
    row("a hard link", "hard link", "root", SaveWay::InPlace, InPlaceCause::HardLinks,
        "hard links");
    row("a hard link, saved by the teacher", "hard link, the teacher's", "teacher",
        SaveWay::InPlace, InPlaceCause::HardLinks, "hard links");
    row("an ACL", "acl", "root", SaveWay::Replaced, InPlaceCause::None, "old one's place");
    row("an ACL on the teacher's file", "acl, the teacher's", "teacher", SaveWay::Replaced,
        InPlaceCause::None, "old one's place");
    row("a user attribute", "xattr, the teacher's", "teacher", SaveWay::Replaced,
        InPlaceCause::None, "old one's place");
    // A new file in this folder would take the folder's default ACL. The file itself has none, and
    // the ACL compared after saving must still be none.
    row("a folder's default ACL, the file without one", "default acl, the teacher's", "teacher",
        SaveWay::Replaced, InPlaceCause::None, "old one's place");
    // The teacher can write the file through the group, but could not give a new file the
    // colleague's owner. So the expected way is in place, with Owner as the cause.
    row("a colleague's file, writable through the group", "colleague's, group", "teacher",
        SaveWay::InPlace, InPlaceCause::Owner, "owner or group");
    // In a sticky folder, the teacher may write the colleague's 0666 file but may not rename over
    // it.
    row("another's file in a sticky folder", "sticky", "teacher", SaveWay::InPlace,
        InPlaceCause::StickyFolder, "sticky");
    // The file is the teacher's own, but the folder stays root's 0755, so no new file can be made
    // there.
    row("a folder that cannot be written", "folder read-only, the teacher's", "teacher",
        SaveWay::InPlace, InPlaceCause::FolderNotWritable, "no new file can be made");
}

void TestSafeSave::eachSetupSavesTheWayThatKeepsIt() {
    QFETCH(QString, setup);
    QFETCH(QString, saver);
    QFETCH(int, way);
    QFETCH(int, cause);
    QFETCH(QString, words);
    if (::geteuid() != 0)
        QSKIP("the setups need root to make");
    const bool needsAcl = setup.contains("acl") || setup.contains("xattr");
    if (needsAcl && (QStandardPaths::findExecutable("setfacl").isEmpty() ||
                     QStandardPaths::findExecutable("setfattr").isEmpty()))
        QSKIP("setfacl and setfattr (Debian's acl and attr) are not installed");
    QTemporaryDir temp;
    QVERIFY(::chmod(QFile::encodeName(temp.path()).constData(), 0755) == 0);
    const QString folder = temp.filePath("sets");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/set.txt";
    const QString second = folder + "/class 7b.txt";
    // The teacher is copied into a local. `who` binds to the const globals.
    const User teacher = kTeacher;
    const User &who = saver == "root" ? kRoot : teacher;
    // Rows ending in "the teacher's" give the teacher the file and the folder.
    const bool teachers = setup.endsWith("the teacher's");

    if (setup != "none") {
        writeFile(path, kOldText, 0640);
        if (teachers)
            QVERIFY(chown(path, kTeacher.uid, kTeacher.gid));
    }
    // For the new-file row, the teacher must own the folder in order to create the set in it.
    if (teachers || setup == "none")
        QVERIFY(chown(folder, kTeacher.uid, kTeacher.gid));
    if (setup.startsWith("hard link"))
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(second).constData()) == 0);
    if (setup.startsWith("acl")) {
        // The ACL grants read to user 3002 and to group 3500, with mask r--. The check after it
        // confirms that the file system accepted the ACL.
        QVERIFY(run("setfacl", {"-m", "u:3002:r--,g:3500:r--,m::r--", path}));
        QVERIFY(aclOf(path).contains("user:3002:r--"));
    }
    if (setup.startsWith("xattr"))
        QVERIFY(run("setfattr", {"-n", "user.kest4.level", "-v", "B1", path}));
    if (setup.startsWith("default acl"))
        QVERIFY(run("setfacl", {"-d", "-m", "u:3002:rw-", folder}));
    if (setup.startsWith("colleague's")) {
        // The folder becomes root:staff with set-group-ID. The file is the colleague's, 0660, in
        // the staff group.
        QVERIFY(chown(folder, 0, kStaff) && chmod(folder, 02775));
        QVERIFY(chown(path, kColleague.uid, kStaff) && chmod(path, 0660));
    }
    if (setup == "sticky") {
        // Mode 01777 makes the folder sticky. The colleague's file is 0666, so the teacher can
        // write its bytes.
        QVERIFY(chmod(folder, 01777));
        QVERIFY(chown(path, kColleague.uid, kColleague.gid) && chmod(path, 0666));
    }
    if (setup.startsWith("folder read-only")) {
        QVERIFY(chmod(path, 0644));
        QVERIFY(chown(folder, 0, 0) && chmod(folder, 0755));
    }

    // There is no file before the new-file row saves, so that row gets empty snapshots.
    const QString aclBefore = setup == "none" ? QString() : aclOf(path);
    const QString attributesBefore = setup == "none" ? QString() : attributesOf(path);
    const Owner ownerBefore = ownerOf(path);
    const QStringList entriesBefore = entries(folder);
    const QByteArray newText = "rNew phrase.|Why.\n";
    bool ran = false;
    const SaveResult result = saveAsUser(who, toStd(path), newText, ran);
    if (!ran)
        QSKIP(qPrintable("cannot save as another user: " + QString::fromStdString(result.reason)));
    QVERIFY2(result.saved, result.reason.c_str());
    QCOMPARE(int(result.way), way);
    QCOMPARE(int(result.cause), cause);
    QVERIFY2(QString::fromStdString(describeSave(result)).contains(words),
             describeSave(result).c_str());

    QCOMPARE(readFile(path), newText);
    const QStringList expectedEntries =
        setup == "none" ? QStringList(entriesBefore) << "set.txt" : entriesBefore;
    QCOMPARE(entries(folder), expectedEntries);
    if (setup == "none") {
        // A newly made file belongs to the user who saved it. The other checks do not apply to
        // this row.
        QCOMPARE(ownerOf(path).uid, kTeacher.uid);
        return;
    }
    const Owner ownerAfter = ownerOf(path);
    QCOMPARE(ownerAfter.uid, ownerBefore.uid);
    QCOMPARE(ownerAfter.gid, ownerBefore.gid);
    QCOMPARE(ownerAfter.mode, ownerBefore.mode);
    // The inode is kept exactly when the save went in place.
    QCOMPARE(ownerAfter.inode == ownerBefore.inode, way == int(SaveWay::InPlace));
    QCOMPARE(aclOf(path), aclBefore);
    QCOMPARE(attributesOf(path), attributesBefore);
    // Both names share one inode, so the second name shows the new text too.
    if (setup.startsWith("hard link"))
        QCOMPARE(readFile(second), newText);
}

// A save killed at each step: the set is whole, old or new, and the next
// save into the folder leaves no file of the killed one behind.
void TestSafeSave::aKilledSaveLeavesTheFileWholeAndNothingBehind_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("newText"); // the set holds the new text after the kill
    QTest::newRow("before the new file is complete") << "writing" << false;
    QTest::newRow("the new file made, nothing in it") << "made" << false;
    QTest::newRow("the new file synced") << "synced" << false;
    QTest::newRow("after the rename") << "renamed" << true;
    QTest::newRow("in place, written, not synced") << "in place" << true;
}

void TestSafeSave::aKilledSaveLeavesTheFileWholeAndNothingBehind() {
    QFETCH(QString, when);
    QFETCH(bool, newText);
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText, 0640);
    // The second name makes this row save in place.
    if (when == "in place")
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(temp.filePath("other name.txt")).constData()) == 0);
    const QStringList before = entries(temp.path());
    // At 200 KB, the text is well past the 50,000 bytes after which the writer kills the save.
    const QByteArray text = "rNew phrase.|Why.\n" + QByteArray(200'000, 'x') + "\n";

    // The child does the save and kills itself partway through. The parent then inspects what is
    // left.
    const pid_t child = ::fork();
    if (child == 0) {
        SaveOptions options;
        // SaveStep(-1) matches no step. In the "writing" row the writer does the killing instead.
        const SaveStep at = when == "made"       ? SaveStep::NewFileMade
                            : when == "synced"   ? SaveStep::NewFileSynced
                            : when == "renamed"  ? SaveStep::Renamed
                            : when == "in place" ? SaveStep::InPlaceWritten
                                                 : SaveStep(-1);
        options.atStep = [at](SaveStep step) {
            // SIGKILL cannot be caught, so no cleanup runs. This stands in for the process dying
            // outright.
            if (step == at)
                ::raise(SIGKILL);
        };
        if (when == "writing")
            options.writeBytes = [](int fd, const char *from, std::size_t bytes) -> std::ptrdiff_t {
                // The counter is static because a capture-less lambda has nowhere else to keep it.
                // It lives only in the child.
                static std::size_t written = 0;
                // With 4096-byte parts, 12 calls reach 49,152 bytes, which is not past 50,000. The
                // 14th call finds 53,248 bytes written and dies.
                if (written > 50'000)
                    ::raise(SIGKILL);
                const ssize_t wrote = ::write(fd, from, std::min<std::size_t>(bytes, 4096));
                written += std::size_t(wrote);
                return wrote;
            };
        saveFile(toStd(path), std::string_view(text.constData(), std::size_t(text.size())),
                 options);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child must have been killed. A save that finished without reaching its step fails here.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(readFile(path), newText ? text : kOldText);
    const QStringList left = entries(temp.path());
    // The rows that go in place or have already renamed leave no extra file. The earlier rows
    // leave the killed save's own file beside the set.
    if (when == "in place" || when == "renamed")
        QCOMPARE(left, before);
    else
        QCOMPARE(left.size(), before.size() + 1); // the killed save's file

    // The next save into the folder removes the killed save's file. Afterwards the listing is back
    // to what it was before.
    const SaveResult again = saveFile(toStd(path), "rAgain.\n");
    QVERIFY2(again.saved, again.reason.c_str());
    QCOMPARE(readFile(path), QByteArray("rAgain.\n"));
    QCOMPARE(entries(temp.path()), before);
}

// The next save removes only what saves of ours left: not another user's
// file of the same pattern, not a file of a save that is still running, not
// a file that merely looks like one.
void TestSafeSave::leftoversOfOthersAndOfRunningSavesAreKept() {
    QTemporaryDir temp;
    // The folder is made sticky and writable by all, like a shared folder where the colleague's
    // file can sit.
    QVERIFY(chmod(temp.path(), 01777));
    const QString path = temp.filePath("set.txt");
    writeFile(path, kOldText, 0666);
    // This name fits the leftover pattern, but the file belongs to the colleague.
    const QString others = temp.filePath(".set.txt.kest4-0123456789ab");
    writeFile(others, "a colleague's save, still going");
    QVERIFY(chown(others, kColleague.uid, kColleague.gid));
    // Each lookalike differs from the accepted name in one respect: upper-case letters, one
    // character short, no leading dot, or the recovery suffix.
    const QString lookalikes[] = {
        temp.filePath(".set.txt.kest4-0123456789AB"), temp.filePath(".set.txt.kest4-0123456789a"),
        temp.filePath("set.txt.kest4-0123456789ab"), temp.filePath(".set.txt.kest4-recover")};
    for (const QString &name : lookalikes)
        writeFile(name, "not a save's");
    QVERIFY(isSaveLeftoverName(".set.txt.kest4-0123456789ab"));
    // Without a set name before the suffix, the name is not a leftover.
    QVERIFY(!isSaveLeftoverName(".kest4-0123456789ab"));
    for (const QString &name : lookalikes)
        QVERIFY(!isSaveLeftoverName(QFileInfo(name).fileName().toStdString()));

    // A save of ours held at its first step while another one runs.
    int hold[2], reached[2];
    // `reached` tells the parent that the child has made its file. `hold` keeps the child waiting
    // until the parent writes to it.
    QVERIFY(::pipe(hold) == 0 && ::pipe(reached) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        SaveOptions options;
        // The child blocks right after its new file is made, so that file is present while another
        // save runs.
        options.atStep = [&](SaveStep step) {
            if (step != SaveStep::NewFileMade)
                return;
            char c = 'r';
            [[maybe_unused]] ssize_t n = ::write(reached[1], &c, 1);
            n = ::read(hold[0], &c, 1);
        };
        const SaveResult r = saveFile(toStd(path), "rThe held save.\n", options);
        ::_exit(r.saved ? 0 : 1);
    }
    char c = 0;
    // Waits until the held save's file exists.
    QCOMPARE(::read(reached[0], &c, 1), ssize_t(1));
    const QStringList whileHeld = entries(temp.path());
    const SaveResult meanwhile = saveFile(toStd(path), "rMeanwhile.\n");
    QVERIFY2(meanwhile.saved, meanwhile.reason.c_str());
    // The meanwhile save must leave the held save's file alone and add nothing that stays.
    QCOMPARE(entries(temp.path()), whileHeld);
    QVERIFY(::write(hold[1], "g", 1) == 1);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The held save renames last, so its text is what remains.
    QCOMPARE(readFile(path), QByteArray("rThe held save.\n"));
    for (int fd : {hold[0], hold[1], reached[0], reached[1]})
        ::close(fd);
    QVERIFY(QFile::exists(others));
    for (const QString &name : lookalikes)
        QVERIFY2(QFile::exists(name), qPrintable(name));
}

void TestSafeSave::theRecoveryFileIsTheOwnersAlone() {
    QTemporaryDir temp;
    const QString path = temp.filePath("set.txt");
    const std::string set = toStd(path);
    const QString recovery = temp.filePath(".set.txt.kest4-recover");
    // The recovery file sits beside the set, as a hidden name with the suffix. A bare name gives a
    // bare name back.
    QCOMPARE(QString::fromStdString(recoveryPathFor(set)), recovery);
    QCOMPARE(QString::fromStdString(recoveryPathFor("set.txt")), QString(".set.txt.kest4-recover"));
    // No recovery file exists yet, so nothing is read.
    QVERIFY(!readRecovery(set));
    ::umask(0);
    SaveResult kept = writeRecovery(set, "rUnsaved text.\n");
    ::umask(022);
    QVERIFY2(kept.saved, kept.reason.c_str());
    QCOMPARE(modeOf(recovery), mode_t(0600));
    QCOMPARE(readRecovery(set).value_or("<none>"), std::string("rUnsaved text.\n"));
    kept = writeRecovery(set, "rLater text.\n");
    QVERIFY(kept.saved);
    QCOMPARE(readRecovery(set).value_or("<none>"), std::string("rLater text.\n"));
    // Writing twice leaves a single file, and no other file beside it.
    QCOMPARE(entries(temp.path()), QStringList{".set.txt.kest4-recover"});
    removeRecovery(set);
    QVERIFY(!QFile::exists(recovery));

    // Another user's file, or a link, at its name: never written through,
    // never read, never removed.
    const QString elsewhere = temp.filePath("elsewhere.txt");
    writeFile(elsewhere, "rA colleague's set.\n");
    // Beside the set, that is: the text goes to the user's state folder.
    QVERIFY(QFile::link(elsewhere, recovery));
    // A link at the recovery name is refused for writing.
    QVERIFY(!writeRecoveryFile(toStd(recovery), "rUnsaved.\n").saved);
    QVERIFY(!readRecoveryFile(toStd(recovery)));
    // Removal must leave the link too, as the check further down confirms.
    removeRecoveryFile(toStd(recovery));
    std::string where;
    // The file beside the set is refused, so the text goes to the fallback place, which `where`
    // reports.
    QVERIFY(writeRecovery(set, "rUnsaved.\n", &where).saved);
    QCOMPARE(where, fallbackRecoveryPathFor(set));
    QCOMPARE(readRecovery(set).value_or("<none>"), std::string("rUnsaved.\n"));
    removeRecovery(set);
    QVERIFY(!readRecovery(set));
    QVERIFY(QFileInfo(recovery).isSymLink());
    QCOMPARE(readFile(elsewhere), QByteArray("rA colleague's set.\n"));
    QVERIFY(QFile::remove(recovery));
    // A file planted under the name and owned by the colleague is refused like the link was.
    writeFile(recovery, "rPlanted.\n", 0600);
    QVERIFY(chown(recovery, kColleague.uid, kColleague.gid));
    QVERIFY(!writeRecoveryFile(toStd(recovery), "rUnsaved.\n").saved);
    // The fallback copy was removed above, and the file beside the set is not ours, so there is
    // nothing to read.
    QVERIFY(!readRecovery(set));
    removeRecovery(set);
    QCOMPARE(readFile(recovery), QByteArray("rPlanted.\n"));
}

void TestSafeSave::keptTextGoesToTheStateFolderWhereItCannotGoBeside_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("a name too long for the recovery file beside it") << "long name";
    QTest::newRow("a folder the teacher may not write in") << "folder";
}

void TestSafeSave::keptTextGoesToTheStateFolderWhereItCannotGoBeside() {
    QFETCH(QString, why);
    QTemporaryDir temp;
    QVERIFY(chmod(temp.path(), 0755));
    const QString sets = temp.filePath("sets");
    const QString state = temp.filePath("state");
    QVERIFY(QDir().mkdir(sets) && QDir().mkdir(state));
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    // The guard restores the variable even when a failed check returns early.
    const auto back = qScopeGuard([&] { qputenv("XDG_STATE_HOME", savedState); });
    // A 250-character set name plus the leading dot and the 14-character suffix makes 265
    // characters. That is too long for a name beside the set.
    const QString set = sets + "/" + (why == "long name" ? QString(250, 'n') : "set.txt");
    writeFile(set, kOldText, 0666);
    // In the folder row, `sets` is root's 0755 folder, so the teacher cannot write beside the set.
    // `state` is given to the teacher so the fallback can be made there.
    const User &who = why == "folder" ? kTeacher : kRoot;
    if (why == "folder")
        QVERIFY(chown(state, kTeacher.uid, kTeacher.gid));

    bool ran = false;
    std::string where;
    const SaveResult kept = saveAsUser(
        who,
        [&] {
            // This runs as the chosen user in a child process, so the write and the read-back both
            // happen as that user.
            SaveResult r = writeRecovery(toStd(set), "rKept.\n", &where);
            // Read back and its place told as that user.
            if (r.saved && (readRecovery(toStd(set)) != "rKept.\n" ||
                            where != fallbackRecoveryPathFor(toStd(set))))
                r.saved = false, r.reason = "read back otherwise, or kept at " + where;
            return r;
        },
        ran);
    if (!ran)
        QSKIP(qPrintable("cannot save as another user: " + QString::fromStdString(kept.reason)));
    QVERIFY2(kept.saved, kept.reason.c_str());
    QCOMPARE(entries(sets), QStringList{QFileInfo(set).fileName()});
    const QStringList there = entries(state + "/kest4-edit");
    QCOMPARE(there.size(), 1);
    const QString file = state + "/kest4-edit/" + there.first();
    // The fallback name starts with at most the first 100 characters of the set's name and ends
    // with the recovery suffix.
    QVERIFY2(there.first().endsWith(".kest4-recover") &&
                 there.first().startsWith(QFileInfo(set).fileName().left(100)),
             qPrintable(there.first()));
    QCOMPARE(QString::fromStdString(fallbackRecoveryPathFor(toStd(set))), file);
    QCOMPARE(readFile(file), QByteArray("rKept.\n"));
    QCOMPARE(modeOf(file), mode_t(0600));
    // The folder that holds the fallback files is private to its owner.
    QCOMPARE(modeOf(state + "/kest4-edit"), mode_t(0700));
    QCOMPARE(ownerOf(file).uid, who.uid);
    // The parent runs as root. Reading back and removing are checked only where the file is the
    // parent's own.
    if (who.uid == 0) {
        QCOMPARE(readRecovery(toStd(set)).value_or("<none>"), std::string("rKept.\n"));
        removeRecovery(toStd(set));
        QVERIFY(!QFile::exists(file));
    }
}

// No QApplication is created. The tests need no event loop, and QProcess and QTest::qWait run
// without one.
QTEST_APPLESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"

#pragma once

// What the tests that hold the program to writing no files compare: every
// file and folder below a folder, with its size and time of change.
#include <QDateTime>
#include <QDirIterator>
#include <QStringList>

namespace kest4::test {

inline QStringList snapshot(const QString &root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.filePath())
                   .arg(info.isDir() ? -1 : info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

} // namespace kest4::test

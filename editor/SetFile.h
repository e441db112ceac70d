#pragma once

// A set's file as the editor's window meets it: read whole by its name's
// bytes, within what the editor can hold, and its name shown as text.

#include <QString>

#include <string>
#include <string_view>

namespace kest4 {

QString fromUtf8(std::string_view text);
// The name shown for a set: "Untitled" for one never saved.
QString nameOf(const std::string &path);
// Reads a whole file by its name's bytes, refusing what the editor cannot
// hold (not a regular file, larger than it opens); false with `why`.
bool readSetFile(const std::string &path, std::string &bytes, QString &why);

} // namespace kest4

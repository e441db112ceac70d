// Qt's settings pointed at nowhere.

#include "Settings.h"

#include <QSettings>
#include <QString>

namespace kest4 {

void keepNoSettings() {
    // A folder below a device is a folder that can never be made: nothing is
    // read from it and nothing can be written there.
    static const bool done = [] {
        const QString nowhere = QStringLiteral("/dev/null/kest4-keeps-no-settings");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, nowhere);
        return true;
    }();
    (void)done;
}

} // namespace kest4

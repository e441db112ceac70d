#pragma once

#include <optional>
#include <string>

namespace kest4 {

// An address at which no bus can ever listen: a folder below a device can
// never be made, so a connection fails at once and nothing is started.
inline constexpr const char *kNoSessionBus = "unix:path=/dev/null/kest4-no-session-bus";

// The session bus address to put in DBUS_SESSION_BUS_ADDRESS before the
// toolkit starts, or nothing when one is given (non-empty). Without one, the
// D-Bus library would otherwise start a bus of its own on the X display
// (dbus-launch), which writes files under the home folder and outlives the
// program. The user's bus of the login session, $XDG_RUNTIME_DIR/bus, is
// used when it is a socket the user owns; otherwise the address of no bus.
std::optional<std::string> sessionBusAddress(const char *givenAddress, const char *runtimeDir);

// The path as a D-Bus address value: bytes other than letters, digits and
// -_/.\* written as %XX.
std::string escapeBusAddressValue(const std::string &value);

} // namespace kest4

// A signal handler may do next to nothing safely: it writes the signal's
// number into a socket, and the event loop reads it from there.
#include "EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kest4 {

namespace {

int ends[2] = {-1, -1};
std::vector<int> taken;

void onSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t wrote = ::write(ends[1], &number, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent) {
    if (ends[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    notifier_ = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(ends[0], &number, 1) == 1)
            emit received(number);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers)
        if (::sigaction(signalNumber, &action, nullptr) == 0)
            taken.push_back(signalNumber);
}

EndSignals::~EndSignals() {
    if (!notifier_)
        return; // another took them first
    for (const int signalNumber : taken)
        ::signal(signalNumber, SIG_DFL);
    taken.clear();
    delete notifier_;
    ::close(ends[0]);
    ::close(ends[1]);
    ends[0] = ends[1] = -1;
}

WindowTakenAway::WindowTakenAway(QWidget *window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowTakenAway::~WindowTakenAway() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowTakenAway::isDestroyed(const QByteArray &eventType, const void *message,
                                  unsigned long long windowId) {
    if (eventType != "xcb_generic_event_t" || !message || windowId == 0)
        return false;
    // X's DestroyNotify: type 17, then a sequence number, the window told
    // and the window destroyed. Qt asks for it on its own windows.
    struct DestroyNotify {
        std::uint8_t type;
        std::uint8_t pad;
        std::uint16_t sequence;
        std::uint32_t event;
        std::uint32_t window;
    };
    const auto *notify = static_cast<const DestroyNotify *>(message);
    return (notify->type & 0x7f) == 17 && notify->window == windowId;
}

bool WindowTakenAway::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    // Only a window that has a native one is looked at: winId() would make it.
    if (window_->testAttribute(Qt::WA_WState_Created) &&
        isDestroyed(eventType, message, static_cast<unsigned long long>(window_->winId())))
        // Not from within the delivery of the event.
        QMetaObject::invokeMethod(this, &WindowTakenAway::taken, Qt::QueuedConnection);
    return false;
}

} // namespace kest4

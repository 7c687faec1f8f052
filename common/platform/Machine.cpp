/*
 * Answers workstation queries from Qt's host-name and network-interface APIs. Idle time comes from
 * GetLastInputInfo on Windows and from the X screen saver extension when that is built in; other
 * builds report 0.
 */
#include "common/platform/Machine.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(OA_HAVE_XSS)
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace oa {

namespace {
QList<QHostAddress> ipv4OfHostName()
{
    QList<QHostAddress> out;
    // The host-name lookup blocks until the resolver answers. Only IPv4 addresses are kept, in the
    // resolver's order, and any lookup error gives an empty list.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError) return out;
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) out << a;
    return out;
}
}  // namespace

QString Machine::localIPAddress() const
{
    const auto a = ipv4OfHostName();
    return a.isEmpty() ? QStringLiteral("127.0.0.1") : a.first().toString();
}

QString Machine::lanternIPAddress() const
{
    // The address colleagues reach this computer at: the host name often resolves to 127.0.1.1 on Linux, which
    // would send every "对方电脑共享文件" back to the user's own computer.
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nic.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback()) return e.ip().toString();
    }
    const auto a = ipv4OfHostName();
    return a.isEmpty() ? QString() : a.last().toString();
}

QString Machine::localComputerName() const { return QSysInfo::machineHostName(); }

int Machine::idleSeconds() const
{
#if defined(Q_OS_WIN)
    LASTINPUTINFO li;
    li.cbSize = sizeof(li);
    if (!GetLastInputInfo(&li)) return 0;
    // Both values are DWORD milliseconds, so the unsigned subtraction stays right when the tick
    // counter wraps. Example: 125000 − 5000 gives 120 seconds.
    return int((GetTickCount() - li.dwTime) / 1000);
#elif defined(OA_HAVE_XSS)
    static Display* dpy = nullptr;
    static bool tried = false;
    // The display is opened on the first call only, and only under the xcb platform. A failed open
    // is not retried, and an opened connection stays open for the life of the process.
    if (!tried) {
        tried = true;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) dpy = XOpenDisplay(nullptr);
    }
    if (!dpy) return 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    int idle = 0;
    // The extension reports idle time in milliseconds; a failed query leaves 0.
    if (info && XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info)) idle = int(info->idle / 1000);
    if (info) XFree(info);
    return idle;
#else
    return 0;
#endif
}

}  // namespace oa

/*
 * Shows a frozen screenshot in a frameless, top-most dialog where the user drags a rectangle with
 * the left button. On release the rectangle is mapped from window coordinates to image pixels and
 * copied out, and the dialog accepts; it rejects when the rectangle has no area. The press, move
 * and release handlers share anchor_, sel_ and selecting_, and paintEvent redraws the picture with
 * the current rectangle over it. grabScreen supplies the picture. On Wayland, when D-Bus support
 * is built in, it asks the desktop portal's Screenshot interface and waits for its Response
 * signal; otherwise it reads the primary screen through the window system.
 */
#include "lantern/chat/TCopySceen.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#ifdef LANTERN_HAS_DBUS
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#endif

namespace oa::lantern {

TCopySceen::TCopySceen(const QImage& screen, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), screen_(screen)
{
    setObjectName(QStringLiteral("CopySceen"));
    setToolTip(QStringLiteral("请按鼠标左键开始捕捉"));
    setCursor(Qt::CrossCursor);
    LabelHint = new QLabel(QStringLiteral("请按鼠标左键并托动进行捕捉"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setStyleSheet(QStringLiteral("background:#fff8dc;color:#333;border:1px solid #b5651d;padding:6px 10px;font-size:14px;"));
    LabelHint->adjustSize();
    LabelHint->move(20, 20);
    // The window is sized in device-independent pixels, so the picture fills it one to one on a
    // high-density screen. For example, a 3840×2160 image with ratio 2 gives a 1920×1080 window. A
    // ratio of zero or less is treated as 1 so it is never divided by.
    const qreal dpr = screen_.devicePixelRatio() > 0 ? screen_.devicePixelRatio() : 1.0;
    resize((QSizeF(screen_.size()) / dpr).toSize());
}

QRect TCopySceen::toImage(const QRect& r) const
{
    // A window of no size would divide by zero below; the empty result makes the release handler
    // reject.
    if (width() <= 0 || height() <= 0) return {};
    // Each axis is scaled on its own. Example: image 3840 wide, window 1920 gives sx = 2, so a
    // selection at x 100, width 50 becomes x 200, width 100. The intersection with the image's
    // rectangle clips anything that runs past the picture.
    const qreal sx = qreal(screen_.width()) / width(), sy = qreal(screen_.height()) / height();
    return QRect(qRound(r.x() * sx), qRound(r.y() * sy), qRound(r.width() * sx), qRound(r.height() * sy)) & screen_.rect();
}

void TCopySceen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is stretched over the whole window, the same mapping toImage undoes.
    p.drawImage(rect(), screen_);
    if (!selecting_ || sel_.isEmpty()) return;
    p.setPen(QPen(QColor(0, 0, 255), 2));
    p.setBrush(Qt::NoBrush);
    // Drawn one pixel inside, so the 2-pixel pen stays within the area being selected.
    p.drawRect(sel_.adjusted(1, 1, -1, -1));
}

void TCopySceen::mousePressEvent(QMouseEvent* e)
{
    // Only the left button starts a selection; other buttons keep QDialog's handling.
    if (e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
    LabelHint->hide();
    anchor_ = e->position().toPoint();
    // A zero-size rectangle at the anchor, so a click with no movement leaves an empty selection.
    sel_ = QRect(anchor_, QSize(0, 0));
    selecting_ = true;
    update();
}

void TCopySceen::mouseMoveEvent(QMouseEvent* e)
{
    if (!selecting_) return;
    const QPoint at = e->position().toPoint();
    // Built from the anchor and the pointer in either order, so dragging up or left still gives a
    // positive size. For example, anchor (100,100) and pointer (40,160) give x 40, y 100, width
    // 60, height 60.
    sel_ = QRect(qMin(at.x(), anchor_.x()), qMin(at.y(), anchor_.y()), qAbs(at.x() - anchor_.x()), qAbs(at.y() - anchor_.y()));
    update();
}

void TCopySceen::mouseReleaseEvent(QMouseEvent* e)
{
    if (!selecting_ || e->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(e);
    // The release position may differ from the last move event, so it is folded into sel_ first.
    mouseMoveEvent(e);
    selecting_ = false;
    const QRect area = toImage(sel_);
    if (area.width() <= 0 || area.height() <= 0) {
        reject();   // a click without a rectangle
        return;
    }
    captured_ = screen_.copy(area);
    // The ratio is reset to 1, so the copy counts as plain pixels whatever ratio the screenshot
    // carried.
    captured_.setDevicePixelRatio(1.0);
    accept();
}

// ---- reading the screen --------------------------------------------------------------------------------

#ifdef LANTERN_HAS_DBUS
namespace {
// The portal answers on a request object with a Response signal carrying the file it wrote.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    // Any code other than 0 counts as failure in grabThroughPortal, and the start value is not 0.
    uint code = 2;
    QString uri;
    bool answered = false;
public slots:
    // Connected by signature to the request's Response signal. It records the answer and emits
    // done, which quits the waiting loop.
    void response(uint c, const QVariantMap& results)
    {
        code = c;
        uri = results.value(QStringLiteral("uri")).toString();
        answered = true;
        emit done();
    }
signals:
    void done();
};

QImage grabThroughPortal(QString* why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why) *why = QStringLiteral("无法连接桌面服务，不能截取屏幕");
        return {};
    }
    // The token and the unique bus name, with its leading colon dropped and dots turned to
    // underscores (":1.42" becomes "1_42"), form the request path the portal will use. Subscribing
    // to that path before calling catches a Response that comes back quickly.
    const QString token = QStringLiteral("lantern") + QUuid::createUuid().toString(QUuid::Id128);
    QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalAnswer answer;
    QEventLoop loop;
    QObject::connect(&answer, &PortalAnswer::done, &loop, &QEventLoop::quit);
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"), &answer, SLOT(response(uint, QVariantMap)));
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.Screenshot"), bus);
    const QDBusReply<QDBusObjectPath> reply = portal.call(
        QStringLiteral("Screenshot"), QString(),
        QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}, {QStringLiteral("modal"), true}});
    if (!reply.isValid()) {
        if (why) *why = QStringLiteral("桌面不提供截屏服务：%1").arg(reply.error().message());
        return {};
    }
    // The desktop may ask the user first; a minute is plenty, and Lantern keeps running meanwhile.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The Response may already have arrived while the call was pending, in which case the loop is
    // not entered at all.
    if (!answer.answered) loop.exec();
    if (!answer.answered || answer.code != 0) {
        if (why) *why = QStringLiteral("截屏已取消");
        return {};
    }
    const QString file = QUrl(answer.uri).toLocalFile();
    QImage img(file);
    QFile::remove(file);   // the portal leaves its picture in the user's folder; Lantern only needed it once
    if (img.isNull() && why) *why = QStringLiteral("无法读取截屏图片");
    return img;
}
}  // namespace
#endif

QImage grabScreen(QString* why)
{
    const QString platform = QGuiApplication::platformName();
#ifdef LANTERN_HAS_DBUS
    // Wayland builds without D-Bus support fall through to grabWindow below.
    if (platform.startsWith(QLatin1String("wayland"))) return grabThroughPortal(why);
#endif
    QScreen* s = QGuiApplication::primaryScreen();
    // grabWindow(0) reads the entire primary screen; with no primary screen the image stays null.
    QImage img = s ? s->grabWindow(0).toImage() : QImage();
    if (img.isNull() && why) *why = QStringLiteral("无法截取屏幕（%1）").arg(platform);
    return img;
}

}  // namespace oa::lantern

#ifdef LANTERN_HAS_DBUS
#include "TCopySceen.moc"
#endif

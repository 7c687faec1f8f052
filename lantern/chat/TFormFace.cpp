/*
 * Draws sixteen 24-pixel faces from a spec table (skin colour, eyes, mouth, cheek spots) with
 * QPainter onto white RGB32 images, and shows them as a popup grid of four columns. face() clamps
 * the index, then paints a shaded disc, optional cheeks, two eyes at fixed centres and a mouth;
 * faceName() gives the tooltip text. A click stores that face's image, sets chosen_ and accepts.
 * showEvent clears chosen_, so each opening starts with no choice. placeBeside sizes the popup and
 * places it at an offset from the chat window, kept inside the screen by onScreen.
 */
#include "lantern/chat/TFormFace.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace oa::lantern {

namespace {

// Mouth shapes; each one is drawn by one case of drawMouth.
enum class Mouth { Smile, Grin, Sad, Open, Flat, Tongue, Kiss, Wavy };
// Eye shapes for drawEye; Closed and Tears share the same arc, and Tears adds a drop.
enum class Eyes { Dots, Wink, Closed, Hearts, Glasses, Wide, Angry, Tears, Dizzy };

// One face: its tooltip name, disc colour, eye and mouth shape, and whether two cheek spots are
// painted.
struct FaceSpec {
    const char* name;
    QColor skin;
    Eyes eyes;
    Mouth mouth;
    bool blush;
};

// Indexed by face number 0…15, which is also the grid position (row i/4, column i%4) and the
// ImageFace number minus one; the array bound ties the table to kFaces.
const FaceSpec kSpecs[TFormFace::kFaces] = {
    {"微笑", QColor(255, 214, 64), Eyes::Dots, Mouth::Smile, false},
    {"大笑", QColor(255, 214, 64), Eyes::Closed, Mouth::Grin, false},
    {"难过", QColor(255, 214, 64), Eyes::Dots, Mouth::Sad, false},
    {"眨眼", QColor(255, 214, 64), Eyes::Wink, Mouth::Smile, false},
    {"惊讶", QColor(255, 214, 64), Eyes::Wide, Mouth::Open, false},
    {"调皮", QColor(255, 214, 64), Eyes::Wink, Mouth::Tongue, false},
    {"酷", QColor(255, 214, 64), Eyes::Glasses, Mouth::Smile, false},
    {"喜欢", QColor(255, 214, 64), Eyes::Hearts, Mouth::Grin, false},
    {"生气", QColor(240, 96, 64), Eyes::Angry, Mouth::Sad, false},
    {"困", QColor(255, 214, 64), Eyes::Closed, Mouth::Flat, false},
    {"笑哭", QColor(255, 214, 64), Eyes::Tears, Mouth::Grin, false},
    {"无语", QColor(255, 214, 64), Eyes::Dots, Mouth::Flat, false},
    {"亲亲", QColor(255, 214, 64), Eyes::Closed, Mouth::Kiss, true},
    {"害羞", QColor(255, 214, 64), Eyes::Dots, Mouth::Smile, true},
    {"晕", QColor(180, 220, 120), Eyes::Dizzy, Mouth::Wavy, false},
    {"哭", QColor(255, 214, 64), Eyes::Tears, Mouth::Sad, false},
};

// Heart about 2r tall around c: two mirrored cubic curves run from the bottom point (c.y + r) up
// to a notch at c.y - 0.5r. The path is filled, so the current pen plays no part.
void drawHeart(QPainter& p, QPointF c, qreal r)
{
    QPainterPath h;
    h.moveTo(c + QPointF(0, r));
    h.cubicTo(c + QPointF(-2.2 * r, -0.4 * r), c + QPointF(-0.8 * r, -1.8 * r), c + QPointF(0, -0.5 * r));
    h.cubicTo(c + QPointF(0.8 * r, -1.8 * r), c + QPointF(2.2 * r, -0.4 * r), c + QPointF(0, r));
    p.fillPath(h, QColor(220, 30, 60));
}

// Pen and brush are set again on every call because the blush or the previous eye may have left
// NoPen or another brush; left only matters where the two sides differ (wink, tear side, bridge,
// brow slant).
void drawEye(QPainter& p, Eyes e, QPointF c, bool left)
{
    const QPen ink(QColor(70, 40, 10), 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ink);
    p.setBrush(QColor(70, 40, 10));
    switch (e) {
    case Eyes::Dots: p.drawEllipse(c, 1.6, 2.0); break;
    case Eyes::Wide:
        p.setBrush(Qt::white);
        p.drawEllipse(c, 2.6, 2.8);
        p.setBrush(QColor(70, 40, 10));
        p.drawEllipse(c, 1.1, 1.1);
        break;
    case Eyes::Wink:
        // Only the left eye stays open; the right one becomes a 4-pixel line.
        if (left) p.drawEllipse(c, 1.6, 2.0);
        else p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
        break;
    case Eyes::Closed:
    case Eyes::Tears:
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree: 0 to 180*16 runs from the 3 o'clock point over
        // the top to 9 o'clock, the upper half of the ellipse.
        p.drawArc(QRectF(c.x() - 2.4, c.y() - 1.5, 4.8, 3.6), 0, 180 * 16);
        if (e == Eyes::Tears) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(80, 160, 240));
            // The drop sits below and outside each eye: 2.5 left of the left eye, 2.5 right of the
            // right eye.
            p.drawEllipse(c + QPointF(left ? -2.5 : 2.5, 3.5), 1.4, 2.2);
        }
        break;
    case Eyes::Hearts: drawHeart(p, c, 2.4); break;
    case Eyes::Glasses:
        p.setBrush(QColor(30, 30, 30));
        p.drawRoundedRect(QRectF(c.x() - 3.2, c.y() - 2.2, 6.4, 4.2), 1.2, 1.2);
        // The bridge is drawn once, from the left lens: with centre 8.5 it runs from x 11.7 to
        // 13.3, into the right lens whose edge is at 15.5 - 3.2 = 12.3.
        if (left) p.drawLine(c + QPointF(3.2, -1), c + QPointF(4.8, -1));
        break;
    case Eyes::Angry:
        p.drawEllipse(c, 1.5, 1.7);
        // The brow slants down toward the nose: for the left eye it runs from (c.x-2.6, c.y-3.6)
        // to (c.x+1.8, c.y-1.8), and the signs flip for the right.
        p.drawLine(c + QPointF(left ? -2.6 : 2.6, -3.6), c + QPointF(left ? 1.8 : -1.8, -1.8));
        break;
    case Eyes::Dizzy:
        p.drawLine(c + QPointF(-2, -2), c + QPointF(2, 2));
        p.drawLine(c + QPointF(-2, 2), c + QPointF(2, -2));
        break;
    }
}

// Mouth coordinates are absolute in the 24×24 image, not relative to a centre, so they rely on
// face() drawing its disc at (1, 1, 22, 22).
void drawMouth(QPainter& p, Mouth m)
{
    const QPen ink(QColor(90, 40, 10), 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    switch (m) {
    // 200° to 340° is the lower part of the ellipse spanning x 7…17 and y 9…17, so the curve bows
    // downward.
    case Mouth::Smile: p.drawArc(QRectF(7, 9, 10, 8), 200 * 16, 140 * 16); break;
    case Mouth::Grin: {
        QPainterPath path;
        path.moveTo(6.5, 13.5);
        // The bottom curve runs from (6.5,13.5) to (17.5,13.5) and bulges down to y 20;
        // closeSubpath adds the straight upper edge, and the shape is filled dark red inside the
        // pen outline.
        path.cubicTo(8, 20, 16, 20, 17.5, 13.5);
        path.closeSubpath();
        p.setBrush(QColor(150, 40, 40));
        p.drawPath(path);
        break;
    }
    // 20° to 160° is the upper part of the ellipse, so the curve bows upward, and it sits lower on
    // the face (y 15…21) than the smile.
    case Mouth::Sad: p.drawArc(QRectF(7.5, 15, 9, 6), 20 * 16, 140 * 16); break;
    case Mouth::Open:
        p.setBrush(QColor(150, 40, 40));
        p.drawEllipse(QPointF(12, 16.5), 2.4, 3.0);
        break;
    case Mouth::Flat: p.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5)); break;
    case Mouth::Tongue:
        // This is the same arc as Smile; the tongue comes after it with no pen, right of centre,
        // overlapping the arc.
        p.drawArc(QRectF(7, 9, 10, 8), 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 100, 120));
        p.drawEllipse(QPointF(13.5, 17.5), 2.2, 2.0);
        break;
    case Mouth::Kiss:
        // Two half arcs from -90° to 90° open to the left and stack at y 14 and 16.2 to make the
        // pucker; a small heart is added at (19,17).
        p.drawArc(QRectF(11, 14, 3, 2.4), -90 * 16, 180 * 16);
        p.drawArc(QRectF(11, 16.2, 3, 2.4), -90 * 16, 180 * 16);
        drawHeart(p, QPointF(19, 17), 1.6);
        break;
    case Mouth::Wavy: {
        QPainterPath path(QPointF(7.5, 16.5));
        // Four quadratic segments start at x 7.5 and end at 10.2, 12.4, 14.6 and 16.8 on y 16.5.
        // Their control points alternate 14.5, 18.5, 14.5, 18.5 (i=0 gives 14.5), which makes the
        // wave.
        for (int i = 0; i < 4; ++i) path.quadTo(9 + i * 2.2, i % 2 ? 18.5 : 14.5, 10.2 + i * 2.2, 16.5);
        p.drawPath(path);
        break;
    }
    }
}

}  // namespace

QImage TFormFace::face(int index)
{
    // Out-of-range indices are clamped, so -3 draws face 0 and 20 draws face 15; kSpecs is never
    // read outside its bounds.
    const FaceSpec& f = kSpecs[qBound(0, index, kFaces - 1)];
    // Drawn on white: pictures travel as bitmaps without transparency.
    QImage img(kSize, kSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight sits toward the upper left: the gradient is centred at (9,8) with radius 14
    // and fades from the skin lightened to 125% into the plain skin.
    QRadialGradient g(QPointF(9, 8), 14);
    g.setColorAt(0, f.skin.lighter(125));
    g.setColorAt(1, f.skin);
    p.setPen(QPen(f.skin.darker(150), 1));
    p.setBrush(g);
    // The disc leaves a 1-pixel margin inside the 24-pixel image.
    p.drawEllipse(QRectF(1, 1, 22, 22));
    if (f.blush) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 120, 120, 160));
        // The cheek spots use alpha 160, so the gradient shows through them.
        p.drawEllipse(QPointF(6, 14), 2.4, 1.5);
        p.drawEllipse(QPointF(18, 14), 2.4, 1.5);
    }
    // The eyes mirror about x 12, the disc's centre (1 + 22/2).
    drawEye(p, f.eyes, QPointF(8.5, 9.5), true);
    drawEye(p, f.eyes, QPointF(15.5, 9.5), false);
    drawMouth(p, f.mouth);
    return img;
}

// Clamped the same way as face(); the names are UTF-8 literals.
QString TFormFace::faceName(int index) { return QString::fromUtf8(kSpecs[qBound(0, index, kFaces - 1)].name); }

TFormFace::TFormFace(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormFace"));
    setStyleSheet(QStringLiteral("#FormFace{background:white;border:1px solid #b5651d;}"
                                 "QToolButton{border:1px solid transparent;}QToolButton:hover{border:1px solid #d9482b;}"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    // Four per row: i = 5 lands at row 1, column 1.
    for (int i = 0; i < kFaces; ++i) {
        auto* b = new QToolButton(this);
        // Object names count from 1 (ImageFace1…ImageFace16), while i and FaceClick count from 0.
        b->setObjectName(QStringLiteral("ImageFace%1").arg(i + 1));
        b->setIcon(QPixmap::fromImage(face(i)));
        b->setIconSize(QSize(kSize, kSize));
        b->setToolTip(faceName(i));
        b->setAutoRaise(true);
        grid->addWidget(b, i / 4, i % 4);
        // i is captured by value, so each button reports its own index.
        connect(b, &QToolButton::clicked, this, [this, i] { FaceClick(i); });
        ImageFaces << b;
    }
}

// Each axis is clamped into available; right()+1 is used because QRect::right() is left+width-1.
// For a 1920-wide area at 0 and a width of 110, a wanted x of 1850 becomes min(1850, 1810) = 1810,
// and a wanted x of -100 becomes max(0, -100) = 0.
QPoint TFormFace::onScreen(const QPoint& wanted, const QSize& size, const QRect& available)
{
    // Right and bottom first, then left and top: a picker larger than the screen keeps its top left visible.
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void TFormFace::placeBeside(const QWidget* chat)
{
    // adjustSize comes first so frameGeometry already has the grid's real size when it is clamped.
    adjustSize();
    // A chat window at (50, 300) asks for (-50, 520), which onScreen moves to the left edge of the
    // available area.
    const QPoint wanted(chat->x() - 100, chat->y() + 220);
    const QScreen* screen = chat->screen();
    // With no screen the wanted point is used as it is, without clamping.
    move(screen ? onScreen(wanted, frameGeometry().size(), screen->availableGeometry()) : wanted);
}

void TFormFace::showEvent(QShowEvent* e)
{
    // Reset on every show, so a popup closed without a click reports no choice even after an
    // earlier pick.
    chosen_ = false;
    QDialog::showEvent(e);
}

void TFormFace::FaceClick(int index)
{
    // image_ keeps the last pick across openings; only chosen_ tells whether this opening produced
    // one.
    image_ = face(index);
    chosen_ = true;
    accept();
}

}  // namespace oa::lantern

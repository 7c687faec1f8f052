/*
 * Checks how pictures enter Lantern chats and travel in them: scaling to a height of 380 pixels,
 * loading files with a message for damaged, oversized or missing ones, pasting into SendBox, the
 * screen-capture window, where the face picker is placed, and pictures carried inside a message's
 * RTF. Helpers draw striped images, read images back out of a QTextDocument, and write files whose
 * headers alone claim enormous sizes. whenShown polls for a modal window, so a test can act inside
 * the loop that a button click starts. AttachmentsTest reuses LanternChatTest's two desktops and
 * runs once per engine.
 */
#include "LanternTestSupport.h"

#include "lantern/chat/ChatPictures.h"
#include "lantern/chat/TCopySceen.h"
#include "lantern/chat/TFormFace.h"
#include "lantern/rtf/Rtf.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>
#include <QToolButton>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

namespace {

// The pictures a document shows, in order.
QList<QImage> picturesIn(const QTextDocument* doc)
{
    // Walks every fragment of every block. An image fragment only names a resource, and the
    // document may hold that resource as a QImage or a QPixmap, so both are turned into QImage.
    QList<QImage> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            out << (v.typeId() == QMetaType::QImage ? v.value<QImage>() : v.value<QPixmap>().toImage());
        }
    return out;
}

QImage stripes(int w, int h)
{
    // The image is white with a 10-pixel red band every 20 rows, so a 40 × 30 image has bands at
    // rows 0 and 20, and rectangles copied from different places differ.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < h; y += 20) p.fillRect(0, y, w, 10, QColor(200, 40, 40));
    return img;
}

// Runs f as soon as a visible top-level or child widget of type W appears (a modal window's own loop).
template <typename W>
void whenShown(QWidget* parent, std::function<void(W*)> f)
{
    // The timer must be started before the click that opens the modal window, because that click
    // returns only after the window closes. It checks every 10 ms, then stops and deletes itself
    // at the first visible match, so f runs once.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, parent, f] {
        // findChild searches the descendants of parent, so only a window created with parent as
        // its parent is found.
        W* w = parent->findChild<W*>();
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        f(w);
    });
    timer->start();
}

// A bitmap whose header claims 100000 × 100000 pixels.
QString writeHugeBitmap(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("huge.bmp"));
    // Only the 54 header bytes are written, with no pixel data behind them; put32 stores each
    // value little-endian.
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    bmp[26] = 1;
    bmp[28] = 24;
    QFile h(path);
    if (h.open(QIODevice::WriteOnly)) h.write(bmp);
    return path;
}

// A PNG whose header claims 100000 × 100000 pixels, with a correct checksum so the reader believes it.
QString writeHugePng(const QTemporaryDir& dir)
{
    // Bitwise CRC-32 as PNG uses it. The mask 0u - (c & 1u) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is applied only in that case.
    auto crc32 = [](const QByteArray& b) {
        quint32 c = 0xFFFFFFFFu;
        for (char ch : b) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores lengths and sizes big-endian.
    auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    const QByteArray ihdr = QByteArray("IHDR") + be32(100000) + be32(100000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // A chunk's length counts only its data, hence the size minus the 4 type bytes, while the CRC
    // covers both type and data.
    auto chunk = [&](const QByteArray& typeAndData) { return be32(typeAndData.size() - 4) + typeAndData + be32(crc32(typeAndData)); };
    // Signature, header chunk, an empty data chunk and the end chunk: enough for a reader to
    // accept the header's size.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk(ihdr) + chunk("IDAT") + chunk("IEND");
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(png);
    return path;
}

}  // namespace

TEST(ChatPicture, HeightAbove380IsScaled)
{
    struct Case {
        QSize in, out;
    };
    // Only heights above 380 change, and the width is scaled in proportion and truncated. 300 ×
    // 760 halves to 150 × 380; 7 × 381 gives 7 × 380 / 381 = 6.98, so 6; 1 × 5000 keeps width 1. A
    // height of exactly 380 stays as it is.
    const QList<Case> cases = {{{1000, 200}, {1000, 200}}, {{300, 760}, {150, 380}}, {{500, 380}, {500, 380}},
                               {{7, 381}, {6, 380}}, {{1, 5000}, {1, 380}}};
    for (const Case& c : cases) EXPECT_EQ(fitForChat(stripes(c.in.width(), c.in.height())).size(), c.out) << c.in.width() << "x" << c.in.height();
    EXPECT_TRUE(fitForChat(QImage()).isNull());
}

TEST(ChatPicture, UnusableFilesGiveAMessage)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("坏.png"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A PNG signature followed by 200 filler bytes that cannot be decoded.
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x5a'));
    f.close();
    const QString huge = writeHugePng(dir);   // refused before decoding

    struct Case {
        QString path;
        QString says;
    };
    const QList<Case> cases = {{damaged, QStringLiteral("无法读取图片文件")}, {huge, QStringLiteral("图片太大")},
                               {dir.filePath(QStringLiteral("没有.jpg")), QStringLiteral("找不到图片文件")}};
    // Each failure must return a null image and a reason that contains both its phrase and the
    // file's name.
    for (const Case& c : cases) {
        QString why;
        EXPECT_TRUE(loadPicture(c.path, &why).isNull());
        EXPECT_TRUE(why.contains(c.says)) << why.toStdString();
        EXPECT_TRUE(why.contains(QFileInfo(c.path).fileName()));
    }
    const QString good = dir.filePath(QStringLiteral("好.jpg"));
    ASSERT_TRUE(stripes(40, 30).save(good, "JPG"));
    // A readable file loads at its own size, and a null reason pointer is accepted.
    EXPECT_EQ(loadPicture(good, nullptr).size(), QSize(40, 30));
}

TEST(ChatPicture, SendBoxTakesPastedPicturesAndIgnoresTheRest)
{
    SendBox box;
    QStringList refused;
    // onRefused collects the reasons for files the box will not take.
    box.onRefused = [&](const QString& why) { refused << why; };
    box.insertPlainText(QStringLiteral("看图："));
    auto paste = [&](QMimeData* m) {
        // The clipboard takes ownership of each QMimeData, so none of them is deleted here.
        QGuiApplication::clipboard()->setMimeData(m);
        box.paste();
    };
    paste(new QMimeData);   // nothing usable on the clipboard
    EXPECT_EQ(box.toPlainText(), QStringLiteral("看图："));
    auto* picture = new QMimeData;
    picture->setImageData(stripes(300, 760));
    paste(picture);
    const QList<QImage> pics = picturesIn(box.document());
    ASSERT_EQ(pics.size(), 1);
    // A pasted 300 × 760 picture goes in scaled to 150 × 380, as fitForChat gives.
    EXPECT_EQ(pics[0].size(), QSize(150, 380));

    // Picture files pasted or dropped: a good one is inserted, a huge one is named in a message.
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(stripes(20, 10).save(good));
    auto* files = new QMimeData;
    // In a single paste of two files the good one is inserted, making two pictures, while the huge
    // bitmap is refused once by name; the earlier text is kept.
    files->setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(writeHugeBitmap(dir))});
    paste(files);
    EXPECT_EQ(picturesIn(box.document()).size(), 2);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QStringLiteral("huge.bmp")));
    EXPECT_TRUE(box.toPlainText().startsWith(QStringLiteral("看图：")));
}

TEST(CaptureWindow, RectangleFromAnchorAndPointer)
{
    const QImage screen = stripes(400, 300);
    TCopySceen w(screen);
    w.show();
    EXPECT_EQ(w.toolTip(), QStringLiteral("请按鼠标左键开始捕捉"));
    EXPECT_TRUE(child<QLabel>(w, "LabelHint")->isVisible());
    // The press sets the anchor and hides the hint; the selection stays empty until the pointer
    // moves.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(child<QLabel>(w, "LabelHint")->isVisible());
    EXPECT_EQ(w.selection().size(), QSize(0, 0));
    QTest::mouseMove(&w, QPoint(10, 10));
    // The rectangle spans anchor and pointer in either direction: from (50, 40) to (10, 10) it
    // starts at (10, 10) and is 50 − 10 by 40 − 10.
    EXPECT_EQ(w.selection(), QRect(10, 10, 40, 30));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(10, 10));
    // Releasing with a non-empty rectangle accepts the window and keeps that part of the screen.
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.captured(), screen.copy(10, 10, 40, 30));

    TCopySceen click(screen);
    click.show();
    QTest::mousePress(&click, Qt::LeftButton, {}, QPoint(70, 70));
    QTest::mouseRelease(&click, Qt::LeftButton, {}, QPoint(70, 70));
    // A press and release on the same point make no rectangle, so the window is rejected with
    // nothing captured.
    EXPECT_EQ(click.result(), int(QDialog::Rejected));
    EXPECT_TRUE(click.captured().isNull());
}

TEST(FacePicker, SixteenDifferentFaces)
{
    QSet<QByteArray> seen;
    for (int i = 0; i < TFormFace::kFaces; ++i) {
        const QImage f = TFormFace::face(i);
        EXPECT_EQ(f.size(), QSize(TFormFace::kSize, TFormFace::kSize));
        // The raw pixel bytes of each face go into a set, so two identical faces would leave the
        // set smaller than kFaces.
        seen.insert(QByteArray(reinterpret_cast<const char*>(f.constBits()), f.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), TFormFace::kFaces);
    TFormFace picker;
    // The buttons are named from ImageFace1 up to kFaces, while face indices start at 0.
    for (int i = 1; i <= TFormFace::kFaces; ++i)
        EXPECT_NE(picker.findChild<QToolButton*>(QStringLiteral("ImageFace%1").arg(i)), nullptr) << i;
}

TEST(FacePicker, KeptInsideTheAvailableArea)
{
    const QRect screen(0, 0, 1024, 728);   // a 768-high screen less a 40-pixel task bar
    const QSize size(120, 120);
    const struct {
        QPoint wanted, expected;
        const char* what;
    } cases[] = {
        {{300, 400}, {300, 400}, "room enough: where it was asked"},
        {{-100, 420}, {0, 420}, "chat window at the left edge"},
        {{980, 300}, {904, 300}, "at the right edge"},
        {{500, 700}, {500, 608}, "at the bottom"},
        {{-100, 900}, {0, 608}, "bottom left corner"},
    };
    // onScreen moves the window only as far as it must: 980 + 120 passes 1024, so x becomes 904;
    // 700 + 120 passes 728, so y becomes 608.
    for (const auto& c : cases) EXPECT_EQ(TFormFace::onScreen(c.wanted, size, screen), c.expected) << c.what;
    // A window too large for the screen goes to the area's top-left corner.
    EXPECT_EQ(TFormFace::onScreen({500, 500}, {2000, 2000}, screen), QPoint(0, 0)) << "larger than the screen";
    // A screen that does not start at 0 (a second monitor on the left).
    EXPECT_EQ(TFormFace::onScreen({-1300, 100}, size, QRect(-1280, 0, 1280, 1024)), QPoint(-1280, 100));
}

TEST(FacePicker, OpensOnScreenBesideAChatWindowAtAnyEdge)
{
    // The picker opens 100 pixels left of the chat window and 220 down; at an edge of the screen that
    // would put faces out of reach.
    QWidget chat;
    chat.resize(300, 300);
    const QRect area = chat.screen()->availableGeometry();
    const struct {
        QPoint chatAt;
        const char* what;
    } cases[] = {
        {area.topLeft(), "left edge"},
        {QPoint(area.left(), area.bottom() - 250), "bottom left corner"},
        {QPoint(area.right() - 20, area.top() + 40), "right edge"},
        {QPoint(area.left() + 200, area.top() + 40), "room enough"},
    };
    for (const auto& c : cases) {
        chat.move(c.chatAt);
        TFormFace picker;
        picker.placeBeside(&chat);
        // At each edge the whole frame must fit inside the available area, not just the position.
        EXPECT_TRUE(area.contains(picker.frameGeometry())) << c.what;
    }
    chat.move(area.left() + 200, area.top() + 40);
    TFormFace picker;
    picker.placeBeside(&chat);
    // With room to spare, the picker sits 100 to the left of and 220 below the chat window: from
    // (left + 200, top + 40) to (left + 100, top + 260).
    EXPECT_EQ(picker.pos(), QPoint(area.left() + 100, area.top() + 260)) << "where it opens when there is room";
}

class AttachmentsTest : public LanternChatTest {};

TEST_P(AttachmentsTest, PictureTravelsAsDibInsideTheMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("合影.png"));
    ASSERT_TRUE(stripes(300, 760).save(file));
    // The scripted answer is the path that the file dialog returns.
    chen->prompter.answer(file);
    child<QTextEdit>(*w, "RichEditSend")->insertPlainText(QStringLiteral("照片"));
    w->ButtonPictureClick();
    // Two characters of text plus one character for the picture put the cursor at 3.
    EXPECT_EQ(child<QTextEdit>(*w, "RichEditSend")->textCursor().position(), 3);   // behind the picture
    w->ButtonSendClick();
    // The message stored in tongxinMeg's 内容 column is RTF that carries the picture as a
    // \pict\dibitmap group.
    const QString rtf = fieldText(s().scalar(QStringLiteral("select 内容 from tongxinMeg where 发送人=:me"), {{QStringLiteral("me"), kChen.tname}}));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\pict\\dibitmap"))) << rtf.left(300).toStdString();
    QTextDocument back;
    // Read back, the stored picture keeps its chat size of 150 × 380.
    oa::fromRtf(rtf, &back);
    const QList<QImage> pics = picturesIn(&back);
    ASSERT_EQ(pics.size(), 1);
    EXPECT_EQ(pics[0].size(), QSize(150, 380));
    // The own echo shows the picture too.
    EXPECT_EQ(picturesIn(child<QTextBrowser>(*w, "RichEditRec")->document()).size(), 1);

    // A file the loader cannot read: its message, nothing inserted, the window stays.
    const QString broken = dir.filePath(QStringLiteral("坏图.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four header bytes followed by filler that the loader cannot decode.
    f.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 'x'));
    f.close();
    chen->prompter.answer(broken);
    w->ButtonPictureClick();
    EXPECT_TRUE(chen->prompter.lastText().contains(QStringLiteral("坏图.jpg")));
    EXPECT_TRUE(picturesIn(child<QTextEdit>(*w, "RichEditSend")->document()).isEmpty());
}

TEST_P(AttachmentsTest, CaptureHidesTheWindowAndPastesTheRectangle)
{
    const QImage screen = stripes(640, 480);
    bool hiddenWhileGrabbed = false;
    // grabScreen is replaced; it records whether the chat window was already hidden when the
    // screen was read.
    registry.context().grabScreen = [&](QString*) {
        hiddenWhileGrabbed = !w->isVisible();
        return screen;
    };
    w->show();
    // Set up before the click, because ButtonCaptureClick returns only once the capture window
    // closes.
    whenShown<TCopySceen>(w, [](TCopySceen* c) {
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(100, 80));
        QTest::mouseMove(c, QPoint(40, 200));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(40, 200));
    });
    w->ButtonCaptureClick();
    EXPECT_TRUE(hiddenWhileGrabbed);
    EXPECT_TRUE(w->isVisible());
    const QList<QImage> pics = picturesIn(child<QTextEdit>(*w, "RichEditSend")->document());
    ASSERT_EQ(pics.size(), 1);
    // Dragging from (100, 80) to (40, 200) gives a 60 × 120 rectangle at (40, 80), which lands
    // both in the send box and on the clipboard.
    EXPECT_EQ(pics[0], screen.copy(40, 80, 60, 120));
    EXPECT_EQ(QGuiApplication::clipboard()->image(), screen.copy(40, 80, 60, 120));

    // A click without a rectangle cancels: nothing more is pasted.
    whenShown<TCopySceen>(w, [](TCopySceen* c) {
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(5, 5));
    });
    w->ButtonCaptureClick();
    EXPECT_EQ(picturesIn(child<QTextEdit>(*w, "RichEditSend")->document()).size(), 1);
    // The chat window shows again after a cancelled capture as well.
    EXPECT_TRUE(w->isVisible());

    // A screen that cannot be read: the reason, and the window comes back.
    registry.context().grabScreen = [](QString* why) {
        *why = QStringLiteral("无法截取屏幕（测试）");
        return QImage();
    };
    // The prompter's last text must be exactly the reason the grab reported.
    w->ButtonCaptureClick();
    EXPECT_EQ(chen->prompter.lastText(), QStringLiteral("无法截取屏幕（测试）"));
    EXPECT_TRUE(w->isVisible());
}

TEST_P(AttachmentsTest, FacePickerOpensBesideTheWindowAndPastesTheFace)
{
    w->show();
    w->move(300, 200);
    QPoint at;
    whenShown<TFormFace>(w, [&](TFormFace* f) {
        at = f->pos();
        f->findChild<QToolButton*>(QStringLiteral("ImageFace6"))->click();
    });
    w->ButtonFaceClick();
    // The picker opens 100 to the left of the window and 220 below it.
    EXPECT_EQ(at, QPoint(w->x() - 100, w->y() + 220));
    QList<QImage> pics = picturesIn(child<QTextEdit>(*w, "RichEditSend")->document());
    ASSERT_EQ(pics.size(), 1);
    // ImageFace6 is the sixth button, which is face index 5.
    EXPECT_EQ(pics[0], TFormFace::face(5));

    // Closed without a choice: nothing pasted (the chosen flag starts cleared each time).
    whenShown<TFormFace>(w, [](TFormFace* f) { f->reject(); });
    w->ButtonFaceClick();
    EXPECT_EQ(picturesIn(child<QTextEdit>(*w, "RichEditSend")->document()).size(), 1);
}

TEST_P(AttachmentsTest, FacePickerStaysOnScreenBesideAChatWindowAtTheLeftEdge)
{
    w->show();
    const QRect avail = w->screen()->availableGeometry();
    // Three window positions against the left, right and bottom edges; each time the picker's
    // whole frame must fit inside the available area.
    for (const QPoint at : {avail.topLeft(), QPoint(avail.right() - 50, avail.top()), QPoint(avail.left(), avail.bottom() - 100)}) {
        w->move(at);
        QRect shown;
        whenShown<TFormFace>(w, [&](TFormFace* f) {
            shown = f->frameGeometry();
            f->reject();
        });
        w->ButtonFaceClick();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(avail.contains(shown)) << at.x() << "," << at.y() << " → " << shown.x() << "," << shown.y();
    }
}

// A received message whose picture claims 60000 × 60000 pixels: the text shows, the picture is left out.
TEST_P(AttachmentsTest, EnormousPictureInAMessageIsLeftOut)
{
    // A 40-byte header written little-endian with put, followed in the RTF by a few pixel bytes.
    QByteArray header(40, '\0');
    auto put = [&](int at, quint32 v, int n) {
        for (int i = 0; i < n; ++i) header[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put(0, 40, 4);
    put(4, 60000, 4);
    put(8, 60000, 4);
    put(12, 1, 2);
    put(14, 24, 2);
    const QString rtf = QStringLiteral("{\\rtf1\\ansi 看这张图{\\pict\\dibitmap0\\picw60000\\pich60000 %1FFFFFF}完}")
                            .arg(QString::fromLatin1(header.toHex().toUpper()));
    // appendReceived takes the RTF as if it had come from Li.
    w->appendReceived(kLi.tname, QDateTime::currentDateTime(), rtf);
    const QString shown = child<QTextBrowser>(*w, "RichEditRec")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("看这张图"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("完")));
    EXPECT_TRUE(picturesIn(child<QTextBrowser>(*w, "RichEditRec")->document()).isEmpty());
}

TEST_P(AttachmentsTest, SharedFolderOfTheColleague)
{
    QString opened;
    // openShare records the address instead of opening anything.
    registry.context().openShare = [&](const QString& a) { opened = a; };
    w->FormShow();
    EXPECT_EQ(child<QLabel>(*w, "LabelIP")->text(), li->machine.lanternIp);
    // The tooltip shows the address with a leading double backslash, while the button hands
    // openShare the bare address.
    EXPECT_EQ(child<QToolButton>(*w, "ButtonShare")->toolTip(), QStringLiteral("\\\\") + li->machine.lanternIp);
    child<QToolButton>(*w, "ButtonShare")->click();
    EXPECT_EQ(opened, li->machine.lanternIp);
#ifndef Q_OS_WIN
    EXPECT_EQ(LanternCore::sharedHostUrl(QStringLiteral("\\\\192.168.1.12")).toString(), QStringLiteral("smb://192.168.1.12"));
#endif
}

// Runs each AttachmentsTest case on every engine that OA_INSTANTIATE_ENGINES covers.
OA_INSTANTIATE_ENGINES(AttachmentsTest);

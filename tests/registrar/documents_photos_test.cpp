// Activity photos: the theme list, file types, width checks, the scaled sizes and encodings, a damaged or
// crafted picture, ordering, and the window through one upload offscreen.
#include "shell_support.h"
#include "support/WindowChild.h"

#include "registrar/documents/PhotoUpload.h"
#include "registrar/documents/TFormHuoDongJianYing.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace oa;
using namespace oa::shelltest;
using oa::test::SchoolDatabase;
using oa::test::child;

namespace {

// Upload finishes with the number of stored pictures followed by this text.
const QString kEnd = QStringLiteral("个图片上传完毕！");

// A picture with a mark in its top-left corner, saved in the format its name gives.
QString picture(const QTemporaryDir& dir, const QString& name, int w, int h, const char* format)
{
    // The red block covers the top-left quarter, so later checks can tell that a scaled picture is
    // neither flipped nor cropped.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter paint(&img);
    paint.fillRect(0, 0, w / 4, h / 4, Qt::red);
    paint.end();
    const QString path = dir.filePath(name);
    // A failed save is reported here but the path is still returned, so the test goes on and fails
    // at the upload with the cause already logged.
    EXPECT_TRUE(img.save(path, format)) << name.toStdString();
    return path;
}

QImage decoded(const QByteArray& bytes)
{
    // Bytes that do not decode leave a null image, whose size is 0×0.
    QImage img;
    img.loadFromData(bytes);
    return img;
}

TEST(PhotoSizes, HeightIsRoundedHalfToEvenAndPhotosAreAlwaysBroughtToTheWidth)
{
    struct Case {
        QSize original;
        int width;
        QSize stored;
    };
    const Case cases[] = {
        {{3000, 2000}, 1024, {1024, 683}},   // 682.67
        {{640, 480}, 1280, {1280, 960}},     // enlarged
        {{4, 3}, 2, {2, 2}},                 // 1.5 -> 2
        {{4, 5}, 2, {2, 2}},                 // 2.5 -> 2
        {{4, 7}, 2, {2, 4}},                 // 3.5 -> 4
        {{1000, 1}, 10, {10, 1}},            // never 0 high
        {{4000, 3000}, 1024, {1024, 768}},
    };
    // Height is original height × width / original width, rounded half to even and kept at least
    // 1. For 4×7 at width 2 that gives 3.5, which rounds to 4.
    for (const Case& c : cases) EXPECT_EQ(PhotoUpload::scaledSize(c.original, c.width), c.stored) << c.original.width();
}

TEST(PhotoSizes, OnlyJpgAndBmpInAnyCase)
{
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {{"PHOTO.JpG", true}, {"a.jpg", true}, {"a.BMP", true}, {"/x/y.z/a.bmp", true},
                          {"photo.jpeg", false}, {"a.png", false}, {"jpg", false}, {"a.jpg.txt", false},
                          {"a.", false}};
    // Only the last suffix counts, compared without regard to case. A bare name with no dot is
    // rejected, and so is a name ending in a dot.
    for (const Case& c : cases) EXPECT_EQ(PhotoUpload::acceptedFile(QString::fromLatin1(c.name)), c.ok) << c.name;
    struct Width {
        const char* text;
        std::optional<int> width;
    };
    const Width widths[] = {{"1024", 1024}, {" 1280 ", 1280}, {"800", 800}, {"0", std::nullopt}, {"-5", std::nullopt},
                            {"12.5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"999999", std::nullopt}};
    // Surrounding spaces are trimmed. Zero, negatives, decimals, text, empty input and a value as
    // large as 999999 all give no width.
    for (const Width& w : widths) EXPECT_EQ(PhotoUpload::parseWidth(QString::fromLatin1(w.text)), w.width) << w.text;
}

class PhotoUploadTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<SchoolDatabase>(GetParam());
        s().exec(QStringLiteral("delete from gonggao"));
        // Of the 33 notices, numbers 11, 22 and 33 are plain 通知 and the other 30 are photo
        // reports. Notice 33 is plain, so the newest report is 活动32.
        for (int i = 1; i <= 33; ++i)
            s().exec(QStringLiteral("insert into gonggao(ftype, Title) values(:f, :t)"),
                     {{QStringLiteral("f"), i % 11 == 0 ? QStringLiteral("通知") : QStringLiteral("校园活动剪影")},
                      {QStringLiteral("t"), QStringLiteral("活动%1").arg(i)}});
        // The newest report's id is kept as the theme for uploads.
        theme = s().scalar(QStringLiteral("select max(id) from gonggao where ftype='校园活动剪影'")).toInt();
    }
    Session& s() { return db->session(); }
    QList<QSqlRecord> stored() { return s().rows(QStringLiteral("select * from gonggaopic order by id")); }

    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter p;
    QTemporaryDir dir;
    int theme = 0;
};

TEST_P(PhotoUploadTest, ThemesAreTheNewest30PhotoReports)
{
    const auto themes = PhotoUpload(s(), p).themes();
    ASSERT_EQ(themes.size(), 30);   // 33 notices, 3 of them plain notices: 30 reports, all shown
    // Themes come newest first, so the first is the largest report id, shown as id, a colon, then
    // the title.
    EXPECT_EQ(themes.first().id, theme);
    EXPECT_EQ(themes.first().text, QStringLiteral("%1:活动32").arg(theme));
    for (int i = 1; i < themes.size(); ++i) EXPECT_LT(themes.at(i).id, themes.at(i - 1).id);
}

TEST_P(PhotoUploadTest, PhotosAreScaledAndKeepTheirFormatAndOrder)
{
    const QString big = picture(dir, QStringLiteral("BIG.JPG"), 3000, 2000, "JPG");
    const QString small = picture(dir, QStringLiteral("small.bmp"), 640, 480, "BMP");
    PhotoUpload up(s(), p);
    QList<int> progress, done;
    const auto r = up.upload(theme, QStringLiteral("运动会'开幕"), QStringLiteral("1024"), {big, small},
                             [&](int k) { progress << k; }, [&](int i) { done << i; });
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    EXPECT_EQ(done, (QList<int>{0, 1}));
    EXPECT_EQ(p.lastText(), QStringLiteral("2") + kEnd);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2);
    const QByteArray jpeg = rows.at(0).value(QStringLiteral("FileValue")).toByteArray();
    const QByteArray bmp = rows.at(1).value(QStringLiteral("FileValue")).toByteArray();
    // Each format is kept: the JPEG begins with the FF D8 start marker and the BMP with BM.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(decoded(jpeg).size(), QSize(1024, 683));
    EXPECT_EQ(decoded(bmp).size(), QSize(1024, 768));   // 640×480 enlarged
    // At 1024×768 the red quarter spans 256×192, so pixel (10,10) is red only if the picture was
    // not flipped.
    EXPECT_EQ(QColor(decoded(bmp).pixel(10, 10)), QColor(Qt::red));
    for (const QSqlRecord& row : rows) {
        EXPECT_EQ(row.value(QStringLiteral("fid")).toInt(), theme);
        // The caption is stored as given, apostrophe included, on every row.
        EXPECT_EQ(row.value(QStringLiteral("shuoming")).toString(), QStringLiteral("运动会'开幕"));
    }
}

TEST_P(PhotoUploadTest, WidthThenThemeAreCheckedBeforeAnythingIsRead)
{
    const QString a = picture(dir, QStringLiteral("a.jpg"), 100, 50, "JPG");
    PhotoUpload up(s(), p);
    // The width is checked first, so the width message shows even though no theme is chosen
    // either.
    EXPECT_TRUE(up.upload(std::nullopt, QString(), QStringLiteral("宽"), {a}).refused);
    EXPECT_TRUE(p.lastText().startsWith(QStringLiteral("图片宽度必须是")));
    EXPECT_TRUE(up.upload(std::nullopt, QString(), QStringLiteral("1024"), {a}).refused);
    EXPECT_EQ(p.lastText(), QStringLiteral("请先选择活动剪影主题"));
    // With a valid width and theme, an empty file list is still refused, and nothing is stored.
    EXPECT_TRUE(up.upload(theme, QString(), QStringLiteral("1024"), {}).refused);
    EXPECT_TRUE(stored().isEmpty());
    // A caption longer than its column is refused with the same words on every engine, before any picture
    // is read (SQLite would store it whole, PostgreSQL refuse it with its own message).
    EXPECT_TRUE(up.upload(theme, QString(251, QChar(0x5B57)), QStringLiteral("1024"), {a}).refused);
    EXPECT_EQ(p.lastText(), QStringLiteral("【说明】太长：最多 250 个字，现在是 251 个字。没有保存，请改短后再保存。"));
    EXPECT_TRUE(stored().isEmpty());
    // A caption of exactly 250 characters is accepted and stores one picture.
    EXPECT_EQ(up.upload(theme, QString(250, QChar(0x5B57)), QStringLiteral("1024"), {a}).stored, 1);
    p.clear();
    s().exec(QStringLiteral("delete from gonggaopic"));

    // A wrong type among the chosen files: none of them is taken.
    p.clear();
    // One wrong type rejects the whole choice. The rejected file does not even exist, so the type
    // alone decides it.
    EXPECT_TRUE(up.acceptChosen({a, dir.filePath(QStringLiteral("photo.jpeg"))}).isEmpty());
    EXPECT_EQ(p.lastText(), QStringLiteral("本系统仅支持上传JPG或BMP文件，请不要选择其他文件！"));
    EXPECT_EQ(p.shown().last().icon, Prompter::Icon::Error);
}

TEST_P(PhotoUploadTest, ADamagedOrCraftedPictureStopsTheUploadAndKeepsWhatWasStored)
{
    const QString good = picture(dir, QStringLiteral("good.jpg"), 200, 100, "JPG");
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    // A real JPEG whose header claims 60000 × 60000 pixels.
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    {
        QFile src(good);
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        QByteArray bytes = src.readAll();
        // Finds the baseline start-of-frame marker. In that segment the marker and length take
        // four bytes and the precision one, so height and width follow at offsets 5 to 8 as
        // big-endian pairs.
        const int sof = int(bytes.indexOf("\xFF\xC0"));
        ASSERT_GT(sof, 0);
        bytes[sof + 5] = char(0xEA); bytes[sof + 6] = char(0x60);   // height 60000
        bytes[sof + 7] = char(0xEA); bytes[sof + 8] = char(0x60);   // width 60000
        QFile out(huge);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    for (const QString& broken : {bad, huge}) {
        s().exec(QStringLiteral("delete from gonggaopic"));
        p.clear();
        PhotoUpload up(s(), p);
        // The first good file is stored. Upload then stops at the broken one, so the third file is
        // never stored and the completion message for 3 never shows.
        const auto r = up.upload(theme, QString(), QStringLiteral("1024"), {good, broken, good});
        EXPECT_EQ(r.stored, 1) << broken.toStdString();
        EXPECT_EQ(r.failedFile, broken);
        EXPECT_EQ(p.shown().last().icon, Prompter::Icon::Error);
        // The error message names the broken file's path.
        EXPECT_TRUE(p.lastText().contains(broken)) << p.lastText().toStdString();
        EXPECT_FALSE(p.wasShown(QStringLiteral("3") + kEnd));
        EXPECT_EQ(stored().size(), 1);
    }
}

TEST_P(PhotoUploadTest, WindowAddsOrdersAndUploads)
{
    const QString a = picture(dir, QStringLiteral("a.jpg"), 300, 200, "JPG");
    const QString b = picture(dir, QStringLiteral("B.BMP"), 200, 200, "BMP");
    const QString c = picture(dir, QStringLiteral("c.JpG"), 100, 300, "JPG");
    TFormHuoDongJianYing w(s(), p);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("活动剪影批量上传"));
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxTitle")->count(), 30);
    // The width list starts at 1024.
    EXPECT_EQ(child<QComboBox>(w, "ComboBoxWidth")->currentText(), QStringLiteral("1024"));

    // No theme chosen: refused, the list stays.
    p.answer(QStringList{a, b});
    QTest::mouseClick(child<QPushButton>(w, "bntAddPicture"), Qt::LeftButton);
    EXPECT_EQ(w.pictures(), (QStringList{a, b}));
    EXPECT_FALSE(child<QListWidget>(w, "CheckListBox1")->item(0)->icon().isNull());   // a thumbnail
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    // Without a theme the upload is refused, and the chosen pictures stay in the list.
    EXPECT_EQ(p.lastText(), QStringLiteral("请先选择活动剪影主题"));
    EXPECT_EQ(w.pictures().size(), 2);

    // Choosing a theme empties the list.
    child<QComboBox>(w, "ComboBoxTitle")->setCurrentIndex(1);
    EXPECT_TRUE(w.pictures().isEmpty());

    // A wrong type among the chosen: none added.
    p.answer(QStringList{a, dir.filePath(QStringLiteral("photo.jpeg"))});
    QTest::mouseClick(child<QPushButton>(w, "bntAddPicture"), Qt::LeftButton);
    EXPECT_TRUE(w.pictures().isEmpty());

    p.answer(QStringList{a, b, c});
    QTest::mouseClick(child<QPushButton>(w, "bntAddPicture"), Qt::LeftButton);
    // The moved picture stays selected, so the current row follows it to the top.
    w.movePicture(2, 0);                                    // c dragged to the top
    EXPECT_EQ(w.pictures(), (QStringList{c, a, b}));
    EXPECT_EQ(child<QListWidget>(w, "CheckListBox1")->currentRow(), 0);
    child<QComboBox>(w, "ComboBoxWidth")->setCurrentText(QStringLiteral("1280"));
    child<QLineEdit>(w, "EditShuoMing")->setText(QStringLiteral("校运会"));
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    EXPECT_EQ(p.lastText(), QStringLiteral("3") + kEnd);
    EXPECT_TRUE(w.pictures().isEmpty());
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 3);
    const int chosenTheme = child<QComboBox>(w, "ComboBoxTitle")->currentData().toInt();
    EXPECT_EQ(rows.at(0).value(QStringLiteral("fid")).toInt(), chosenTheme);
    // Stored in list order. c, 100×300 at width 1280, becomes 1280×3840, and a, 300×200, becomes
    // 1280×853 from 853.33.
    EXPECT_EQ(decoded(rows.at(0).value(QStringLiteral("FileValue")).toByteArray()).size(), QSize(1280, 3840));
    EXPECT_EQ(decoded(rows.at(1).value(QStringLiteral("FileValue")).toByteArray()).size(), QSize(1280, 853));
    EXPECT_TRUE(rows.at(2).value(QStringLiteral("FileValue")).toByteArray().startsWith("BM"));
}

OA_INSTANTIATE_ENGINES(PhotoUploadTest);

}  // namespace

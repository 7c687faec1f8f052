/*
 * Checks the registrar's help window: a fixed list of fifteen page captions in order, a
 * placeholder label on each page that has no contents, and contents supplied through a static
 * registry of page factories. Because that registry is shared by every window and every test in
 * the process, the tests pick a still-empty page at run time and remove what they register when
 * they finish. The last tests check that a newly built window becomes the one `TFHelp::instance`
 * and `TFHelp::open` use, and that the window never blocks others and closes by button or Escape.
 */
#include "shell_support.h"
#include "support/WindowChild.h"

#include "registrar/base/TFHelp.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QTest>
#include <QStackedWidget>

using namespace oa;

namespace {

// Gives the text only when the page is the placeholder label, recognised by its object name; any
// other widget gives an empty string, so registered contents and the connection page both read as
// "no placeholder".
QString placeholderText(QWidget* page)
{
    auto* l = qobject_cast<QLabel*>(page);
    return l && l->objectName() == QStringLiteral("HelpPlaceholder") ? l->text() : QString();
}

// A fixed page nobody has given contents yet (other tests may have registered the import pages).
QString emptyPage()
{
    // Page factories are registered statically, so other tests in the same run may already have
    // filled some pages; the first caption still without contents is returned, or an empty string
    // when every page has contents, which the callers assert against.
    for (const QString& c : TFHelp::pageCaptions())
        if (!TFHelp::hasPage(c)) return c;
    return QString();
}

TEST(TFHelpWindow, FifteenPagesInOrderWithAPlaceholderUntilFilled)
{
    TFHelp w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("帮助"));
    const QStringList expected = {"学生表样板", "班别学号姓名成绩表样板", "试室号样板", "导入教师样板", "工资表模板", "教职工表",
                                  "导入一个班科成绩", "按 学号姓名成绩样板", "按【学籍号】和【姓名】导入成绩", "导入【学籍号】",
                                  "按【学籍号】导入成绩", "按【考号】导入成绩", "值日值班", "客户机连接不上服务器",
                                  "按【班别】【姓名】导入成绩"};
    EXPECT_EQ(TFHelp::pageCaptions(), expected);
    // The list widget shows exactly the fifteen captions and in the same order as `pageCaptions`,
    // checked item by item below.
    ASSERT_EQ(oa::test::child<QListWidget>(w, "ListPages")->count(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(oa::test::child<QListWidget>(w, "ListPages")->item(i)->text(), expected[i]);

    const QString empty = emptyPage();
    ASSERT_FALSE(empty.isEmpty());
    w.showPage(empty);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentPage(), empty);
    EXPECT_EQ(placeholderText(w.pageWidget(empty)), QStringLiteral("样表见导入窗口"));
    // The connection page is the server dialog's own and has its text.
    w.showPage(QStringLiteral("客户机连接不上服务器"));
    QWidget* connection = w.pageWidget(QStringLiteral("客户机连接不上服务器"));
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(placeholderText(connection).isEmpty());
    // An unknown page leaves the window where it was.
    w.showPage(QStringLiteral("没有这一页"));
    EXPECT_EQ(w.currentPage(), QStringLiteral("客户机连接不上服务器"));
}

TEST(TFHelpWindow, RegisteredContentsReplaceThePlaceholder)
{
    const QString page = emptyPage();
    ASSERT_FALSE(page.isEmpty());
    TFHelp w;
    w.showPage(page);
    EXPECT_EQ(placeholderText(w.pageWidget(page)), QStringLiteral("样表见导入窗口"));

    // Registered after the window was built and the page shown once: the next `showPage` shows
    // these contents in place of the placeholder.
    TFHelp::registerPage(page, [](QWidget* parent) {
        auto* l = new QLabel(QStringLiteral("样表"), parent);
        l->setObjectName(QStringLiteral("Sample"));
        return l;
    });
    // A caption outside the fixed list gets a list entry only when it is shown, so the count goes
    // from 15 to 16 and the new entry sits at index 15.
    TFHelp::registerPage(QStringLiteral("新的样表"), [](QWidget* parent) { return new QLabel(QStringLiteral("新"), parent); });
    w.showPage(page);
    auto* sample = qobject_cast<QLabel*>(w.pageWidget(page));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->text(), QStringLiteral("样表"));
    // A page outside the fixed fifteen is added at the end.
    w.showPage(QStringLiteral("新的样表"));
    EXPECT_EQ(oa::test::child<QListWidget>(w, "ListPages")->count(), 16);
    EXPECT_EQ(oa::test::child<QListWidget>(w, "ListPages")->item(15)->text(), QStringLiteral("新的样表"));
    EXPECT_EQ(w.currentPage(), QStringLiteral("新的样表"));

    // Registering `nullptr` removes a factory; both are removed so the static registry is as it
    // was for later tests, and `hasPage` confirms it.
    TFHelp::registerPage(page, nullptr);
    TFHelp::registerPage(QStringLiteral("新的样表"), nullptr);
    EXPECT_FALSE(TFHelp::hasPage(page));
}

TEST(TFHelpWindow, OpenUsesTheProgramsWindow)
{
    TFHelp w;
    // Building a window is enough to make it the program's window, so `open` shows the page in
    // this window rather than creating another.
    EXPECT_EQ(TFHelp::instance(), &w);
    TFHelp::open(QStringLiteral("学生表样板"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentPage(), QStringLiteral("学生表样板"));
}

}  // namespace

TEST(TFHelpWindow, ClosesWithItsButtonOrEscapeAndBlocksNothing)
{
    // A fresh window for each pass, so the Escape pass does not start from a window the button
    // already closed.
    for (const bool escape : {false, true}) {
        TFHelp w;
        w.show();
        EXPECT_FALSE(w.isModal());
        EXPECT_EQ(w.windowModality(), Qt::NonModal);
        ASSERT_NE(oa::test::child<QPushButton>(w, "ButtonClose"), nullptr);
        if (escape) {
            QTest::keyClick(&w, Qt::Key_Escape);
        } else {
            oa::test::child<QPushButton>(w, "ButtonClose")->click();
        }
        EXPECT_FALSE(w.isVisible()) << (escape ? "Escape" : "关闭");
    }
}

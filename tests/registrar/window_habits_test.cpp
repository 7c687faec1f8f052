// What every tool window gets from the main window that opens it: Escape closes it, and it opens inside the
// main window's visible area. Windows are opened through the main window, on the demo school, as a person
// opens them from the menus.
#include "support/Fakes.h"
#include "shell_support.h"
#include "support/WindowChild.h"

#include "common/ui/WindowHabits.h"
#include "registrar/analysis/AnalysisRegistration.h"
#include "registrar/documents/DocumentsRegistration.h"
#include "registrar/exams/ExamRegistration.h"
#include "registrar/imports/ImportRegistration.h"
#include "registrar/scores/ScoreRegistration.h"
#include "registrar/scores/TFShiShiAddMark.h"
#include "registrar/scores/TFaddMark.h"
#include "registrar/shell/LoginService.h"
#include "registrar/shell/RegistrarWindows.h"
#include "registrar/shell/TFMain.h"
#include "registrar/staff/StaffRegistration.h"
#include "registrar/students/StudentRegistration.h"
#include "registrar/system/SystemRegistration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace oa;
using oa::test::SchoolDatabase;

namespace {

// The program's own list, so a window added to a new subsystem is in the table without a line here.
void registerEveryWindow() { registerRegistrarWindows(); }

class WindowHabitsTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        registerEveryWindow();
        db = std::make_unique<SchoolDatabase>(GetParam(), true);
        main = std::make_unique<TFMain>(prompter, machine, clock, desktop.settings);
        main->setSession(db->open(), db->url().display());
        QStringList all;
        for (const Command& c : registrarCommands()) all << c.caption;
        main->applyLogin({LoginService::Outcome::LoggedIn, {QStringLiteral("管理员"), QStringLiteral("系统管理")}, all});
        main->resize(1024, 700);
        // The backup reminder takes a line of the main window: the windows must fit what is left.
        oa::test::child<QWidget>(*main, "PanelBackup")->show();
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override
    {
        if (main) oa::test::child<QMdiArea>(*main, "MDIArea")->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
    }
    // The area child windows must stay inside, in the MDI area's own coordinates.
    QRect visibleArea() const { return oa::test::child<QMdiArea>(*main, "MDIArea")->viewport()->rect(); }
    static QRect frameOf(QWidget* w) { return w->parentWidget() ? w->parentWidget()->geometry() : w->geometry(); }

    std::unique_ptr<SchoolDatabase> db;
    ScriptedPrompter prompter;
    FakeMachine machine;
    Clock clock;
    oa::shelltest::TempDesktop desktop;
    std::unique_ptr<TFMain> main;
};

// One row per menu command or button that opens a child window: it opens inside the visible area with every
// button in view, its controls fit a 1,024 px main window, and Escape, pressed wherever the focus is inside it,
// closes it.
TEST_P(WindowHabitsTest, EveryChildWindowOpensInsideTheAreaAndClosesOnEscape)
{
    int opened = 0;
    for (const Command& c : registrarCommands()) {
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(c.window, c.caption);
        if (c.window.isEmpty() || !entry || entry->mode == WindowMode::Modal) continue;
        SCOPED_TRACE(c.caption.toStdString());
        QPointer<QWidget> w = main->openWindow(c.window, c.caption);
        ASSERT_FALSE(w.isNull());
        ++opened;
        QApplication::processEvents();
        if (!(w->windowState() & Qt::WindowMaximized)) EXPECT_TRUE(visibleArea().contains(frameOf(w)));
        // Placement shrinks a window into the area; one whose controls need more than that is cut off at the edge.
        const QSize needs = (w->parentWidget() ? w->parentWidget() : w.data())->minimumSizeHint();
        EXPECT_LE(needs.width(), visibleArea().width()) << "needs " << needs.width() << " px across";
        EXPECT_LE(needs.height(), visibleArea().height()) << "needs " << needs.height() << " px down";
        QWidget* viewport = oa::test::child<QMdiArea>(*main, "MDIArea")->viewport();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || qobject_cast<QTableView*>(b->parentWidget())) continue;   // a grid's corner
            EXPECT_TRUE(visibleArea().contains(QRect(b->mapTo(viewport, QPoint(0, 0)), b->size())))
                << "button " << b->text().toStdString() << " is out of view";
        }
        // A window with no control that takes the focus (the backup notes) is clicked on its frame first.
        if (!QApplication::focusWidget()) w->parentWidget()->setFocus(Qt::MouseFocusReason);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull() || !w->isVisible());
    }
    EXPECT_GT(opened, 0);
}

// One row per command that opens a modal window (a dialog run with exec(), or an application-modal form): Escape,
// pressed wherever its focus is, closes it. A window that ignores Escape is closed by force after the check, so the
// table goes on and names it.
TEST_P(WindowHabitsTest, EveryModalWindowClosesOnEscape)
{
    int opened = 0;
    for (const Command& c : registrarCommands()) {
        const WindowRegistry::Entry* entry = WindowRegistry::global().find(c.window, c.caption);
        if (c.window.isEmpty() || !entry || entry->mode != WindowMode::Modal) continue;
        SCOPED_TRACE(c.caption.toStdString());
        bool pressed = false;
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            pressed = true;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
            QTimer::singleShot(0, [&, modal = QPointer<QWidget>(modal)] {
                if (modal && modal->isVisible()) {
                    stillOpen = true;
                    modal->close();
                }
            });
        });
        QPointer<QWidget> w = main->openWindow(c.window, c.caption);
        ASSERT_FALSE(w.isNull());
        ++opened;
        // Forms shown (not exec'd) get their key press from the event loop here.
        QTest::qWait(20);
        EXPECT_TRUE(pressed) << "the window did not come up modal";
        EXPECT_FALSE(stillOpen) << "Escape left it open";
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        if (w) w->close();
    }
    EXPECT_GT(opened, 0);
}

// Score entry and the change log fill the area's height, centred, with the score column in view.
TEST_P(WindowHabitsTest, ScorePanelsAreCentredFullHeightWithTheScoreColumnInView)
{
    struct Case {
        const char* window;
        const char* caption;
        const char* grid;
        int scoreColumn;
    };
    for (const Case& c : {Case{win::ScoreEntryByClass, "按班别录入", "DBGrid1", ClassScoreModel::Score},
                          Case{win::ScoreEntryByRoom, "按试室录入", "StringGrid1", RoomScoreModel::Score},
                          Case{win::ScoreChangeLog, "修改记录", "DBGrid1", 5 /* 改后分数 */}}) {
        SCOPED_TRACE(c.caption);
        QWidget* w = main->openWindow(QString::fromLatin1(c.window), QString::fromUtf8(c.caption));
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        const QRect area = visibleArea();
        const QRect frame = frameOf(w);
        EXPECT_TRUE(area.contains(frame));
        EXPECT_EQ(frame.top(), 3);
        EXPECT_EQ(frame.height(), area.height() - 6);
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
        auto* grid = w->findChild<QTableView*>(QString::fromLatin1(c.grid));
        ASSERT_NE(grid, nullptr);
        EXPECT_LE(grid->columnViewportPosition(c.scoreColumn) + grid->columnWidth(c.scoreColumn), grid->viewport()->width());
        oa::test::child<QMdiArea>(*main, "MDIArea")->closeAllSubWindows();
    }
}

// A window that would like more room than the area has is shrunk into it, not left hanging past an edge; one
// that fits keeps its own size, centred.
TEST(WindowPlacement, AWindowIsShrunkIntoTheAreaAndCentred)
{
    struct Case {
        QSize wanted;
        Placement placement;
    };
    const QSize room(600, 400);
    for (const Case& c : {Case{{3000, 3000}, Placement::Centred}, Case{{200, 100}, Placement::Centred},
                          Case{{200, 100}, Placement::FullHeight}, Case{{900, 100}, Placement::FullHeight}}) {
        QMdiArea area;
        area.resize(room);
        area.show();
        QApplication::processEvents();
        auto* w = new QWidget;
        w->setMinimumSize(50, 50);
        QMdiSubWindow* sub = area.addSubWindow(w);
        sub->resize(c.wanted);
        sub->show();
        setPlacement(w, c.placement);
        placeInside(w, &area);
        const QRect inside = area.viewport()->rect();
        EXPECT_TRUE(inside.contains(sub->geometry()));
        EXPECT_LE(std::abs(sub->geometry().center().x() - inside.center().x()), 1);
        if (c.placement == Placement::FullHeight) {
            EXPECT_EQ(sub->geometry().top(), 3);
            EXPECT_EQ(sub->height(), inside.height() - 6);
        } else {
            EXPECT_LE(std::abs(sub->geometry().center().y() - inside.center().y()), 1);
        }
        EXPECT_EQ(sub->width(), std::min(c.wanted.width(), inside.width()));
    }
}

OA_INSTANTIATE_ENGINES(WindowHabitsTest);

}  // namespace

/*
 * Checks HistoryService's lookups and deletions, and the chat window's history panel, against a
 * school database for each engine. The fixture builds on LanternChatTest, using its desks chen and
 * li, its window w and its registry. Its helpers store a message at a chosen server time, turn
 * found rows back into plain text, count stored rows and name days in September 2026. Each test
 * writes messages through a sender's desk and reads them back through a HistoryService built on
 * the reader's state.
 */
#include "LanternTestSupport.h"

#include "lantern/history/HistoryService.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

using namespace oa;
using namespace oa::lantern;
using namespace oa::lantern::test;

class HistoryTest : public LanternChatTest {
protected:
    // A message stored as sent at the given server time.
    int message(Desk& from, const QString& to, const QString& text, const QDateTime& at)
    {
        // The text goes through a QTextDocument so it takes the same RTF conversion as typed text;
        // the stored message's mid is returned.
        QTextDocument d;
        d.setPlainText(text);
        return from.messages.sendRtf(to, oa::toRtf(d), at).mid;
    }
    QStringList texts(const QList<HistoryEntry>& rows)
    {
        QStringList out;
        // Converts each stored RTF back to plain text so that lists compare as strings.
        for (const HistoryEntry& e : rows) out << plainOf(e.rtf);
        return out;
    }
    int stored() { return count(s(), QStringLiteral("select count(*) from tongxinMeg")); }
    // day(15, 9) is 2026-09-15 09:00, and day(10) defaults to 09:00.
    QDateTime day(int d, int h = 9) { return QDateTime(QDate(2026, 9, d), QTime(h, 0)); }
};

TEST_P(HistoryTest, BothDirectionsInTheRangeByMid)
{
    message(*chen, kLi.tname, QStringLiteral("早上好"), day(10));
    message(*li, kChen.tname, QStringLiteral("早"), day(10, 10));
    message(*chen, kLi.tname, QStringLiteral("太早"), day(1));                 // before the range
    message(*chen, kLi.tname, QStringLiteral("当天晚上"), day(15, 20));         // within 12 h after the end
    message(*chen, kLi.tname, QStringLiteral("第二天"), day(16, 10));           // after end + 12 h
    message(*chen, kHuang.tname, QStringLiteral("给黄"), day(10));
    message(*li, kChen.tname, QStringLiteral("It's me' or '1'='1"), day(11));
    HistoryService h(s(), chen->st);
    // The end is day(15, 9) and messages up to 12 h later count, so the limit is 15th 21:00. The
    // 20:00 message is kept and the 16th 10:00 one is dropped. The 1st lies before the start, and
    // Huang's message is another conversation.
    const auto rows = h.find(kLi.tname, day(5), day(15, 9));
    EXPECT_EQ(texts(rows), (QStringList{QStringLiteral("早上好"), QStringLiteral("早"), QStringLiteral("当天晚上"),
                                        QStringLiteral("It's me' or '1'='1")}));
    ASSERT_FALSE(rows.isEmpty());
    // The header is the sender, the server time, and the unread mark, since Li has not yet polled.
    EXPECT_EQ(rows[0].header(), kChen.tname + QStringLiteral(" 2026-09-10 09:00:00 【未查阅】"));
}

TEST_P(HistoryTest, UnreadMarkForBothPartiesUntilTheReceiverSawIt)
{
    message(*chen, kLi.tname, QStringLiteral("收到请回复"), day(10));
    const QString mark = QString::fromUtf8(kUnreadMark);
    EXPECT_TRUE(HistoryService(s(), chen->st).find(kLi.tname, day(9), day(11)).at(0).header().endsWith(mark));
    EXPECT_TRUE(HistoryService(s(), li->st).find(kChen.tname, day(9), day(11)).at(0).header().endsWith(mark));
    // Li's poll counts as the receiver seeing it, and the mark then disappears from both parties'
    // headers.
    li->messages.pollMessages();
    EXPECT_FALSE(HistoryService(s(), chen->st).find(kLi.tname, day(9), day(11)).at(0).header().endsWith(mark));
    EXPECT_FALSE(HistoryService(s(), li->st).find(kChen.tname, day(9), day(11)).at(0).header().endsWith(mark));
}

TEST_P(HistoryTest, DeletedOnOneSideStaysForTheOtherAndGoesWhenBothDeleted)
{
    message(*chen, kLi.tname, QStringLiteral("一"), day(10));
    message(*li, kChen.tname, QStringLiteral("二"), day(10, 10));
    message(*chen, kHuang.tname, QStringLiteral("给黄"), day(10));
    // Chen's deletion hides the conversation only from Chen: Li still finds both messages and all
    // three rows stay stored.
    HistoryService(s(), chen->st).deleteConversation(kLi.tname);
    EXPECT_TRUE(HistoryService(s(), chen->st).find(kLi.tname, day(1), day(20)).isEmpty());
    EXPECT_EQ(texts(HistoryService(s(), li->st).find(kChen.tname, day(1), day(20))), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    EXPECT_EQ(stored(), 3);
    // Once both sides have deleted, the rows stay until Li's next find removes them, leaving only
    // the message to Huang.
    HistoryService(s(), li->st).deleteConversation(kChen.tname);
    EXPECT_EQ(stored(), 3) << "the rows wait for the next 查找";
    HistoryService(s(), li->st).find(kChen.tname, day(1), day(20));
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(texts(HistoryService(s(), chen->st).find(kHuang.tname, day(1), day(20))), QStringList{QStringLiteral("给黄")});
}

TEST_P(HistoryTest, WindowTogglesTheHistoryPanel)
{
    // With now fixed at 09-12 09:00, opening the panel sets the begin picker ten days back, to
    // 09-02 09:00.
    registry.context().now = [] { return QDateTime(QDate(2026, 9, 12), QTime(9, 0)); };
    message(*chen, kLi.tname, QStringLiteral("十天内"), QDateTime(QDate(2026, 9, 3), QTime(9, 30)));
    message(*li, kChen.tname, QStringLiteral("十天前"), QDateTime(QDate(2026, 9, 2), QTime(9, 0)));
    w->show();
    EXPECT_FALSE(w->historyShown());
    child<QToolButton>(*w, "ButtonHistory")->click();
    EXPECT_TRUE(w->historyShown());
    // The panel is capped at 400 wide and the window grows to 800; closing it returns the window
    // to 600.
    EXPECT_EQ(child<QWidget>(*w, "PanelRight")->maximumWidth(), 400);
    EXPECT_EQ(w->width(), 800);
    EXPECT_EQ(child<QStackedWidget>(*w, "PageControl")->currentIndex(), 1);
    EXPECT_EQ(child<QDateTimeEdit>(*w, "DateTimePickerBegin")->dateTime(), QDateTime(QDate(2026, 9, 2), QTime(9, 0)));
    const QString shown = child<QTextBrowser>(*w, "RichEditHistory")->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("十天内")));
    EXPECT_TRUE(shown.contains(kChen.tname + QStringLiteral(" 2026-09-03 09:30:00 【未查阅】"))) << shown.toStdString();
    // The first fragment in the panel is drawn in pure blue.
    EXPECT_EQ(child<QTextBrowser>(*w, "RichEditHistory")->document()->begin().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));

    // Wider range, then the question: No keeps everything, Yes marks the conversation and clears the box.
    child<QDateTimeEdit>(*w, "DateTimePickerBegin")->setDateTime(QDateTime(QDate(2026, 8, 1), QTime(0, 0)));
    child<QPushButton>(*w, "ButtonFind")->click();
    EXPECT_TRUE(child<QTextBrowser>(*w, "RichEditHistory")->toPlainText().contains(QStringLiteral("十天前")));
    // With the answer No the question is asked and the text stays; with Yes the box empties, and a
    // new find stays empty for Chen.
    chen->prompter.answer(false);
    child<QPushButton>(*w, "ButtonDelete")->click();
    EXPECT_EQ(chen->prompter.lastText(), QString::fromUtf8(kDeleteHistoryQuestion));
    EXPECT_FALSE(child<QTextBrowser>(*w, "RichEditHistory")->toPlainText().isEmpty());
    chen->prompter.answer(true);
    child<QPushButton>(*w, "ButtonDelete")->click();
    EXPECT_TRUE(child<QTextBrowser>(*w, "RichEditHistory")->toPlainText().isEmpty());
    child<QPushButton>(*w, "ButtonFind")->click();
    EXPECT_TRUE(child<QTextBrowser>(*w, "RichEditHistory")->toPlainText().isEmpty());

    child<QToolButton>(*w, "ButtonHistory")->click();
    EXPECT_FALSE(w->historyShown());
    EXPECT_EQ(w->width(), 600);
    EXPECT_EQ(child<QStackedWidget>(*w, "PageControl")->currentIndex(), 0);
}

OA_INSTANTIATE_ENGINES(HistoryTest);

#include "common/ui/DesktopApp.h"
#include "common/ui/DialogPrompter.h"
#include "common/ui/EnterPresses.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace oa;

TEST(DesktopUi, QtDialogsSpeakChineseWhateverTheDesktopLanguage)
{
    struct Case {
        QLocale desktop;
        QString catalogue;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("zh_CN")},
        {QLocale::c(), QStringLiteral("zh_CN")},
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("zh_CN")},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("zh_TW")},
    };
    for (const Case& c : cases) EXPECT_EQ(qtTranslationLocale(c.desktop).name(), c.catalogue) << c.desktop.name().toStdString();

    const QString file = installQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::English));
    ASSERT_FALSE(file.isEmpty()) << "Qt's Chinese catalogue is not installed (qt6-translations-l10n)";
    EXPECT_TRUE(file.contains(QStringLiteral("zh_CN")));
    // The buttons of a message box now read in Chinese.
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No);
    EXPECT_NE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
    EXPECT_NE(box.button(QMessageBox::No)->text(), QStringLiteral("&No"));
}

TEST(DesktopUi, MessageBoxesAreNeverTitledWithTheProgramName)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Registrar"));
    EXPECT_EQ(messageBoxTitle(QString()), QStringLiteral("提示"));
    EXPECT_EQ(messageBoxTitle(QStringLiteral("错误")), QStringLiteral("错误"));
}

// Reads the default button of the question box that a prompter opens, then answers it with Enter.
static QString defaultAnswerOf(const std::function<bool(DialogPrompter&)>& ask, bool* answer)
{
    QString def;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        def = box->defaultButton() == box->button(QMessageBox::Yes) ? QStringLiteral("Yes") : QStringLiteral("No");
        QTest::keyClick(box, Qt::Key_Return);
    });
    DialogPrompter p;
    *answer = ask(p);
    return def;
}

TEST(DesktopUi, EnterAnswersYesOnlyWhereYesIsTheNextStep)
{
    bool answer = true;
    EXPECT_EQ(defaultAnswerOf([](DialogPrompter& p) { return p.question(QString(), QStringLiteral("删除？")); }, &answer),
              QStringLiteral("No"));
    EXPECT_FALSE(answer);
    EXPECT_EQ(defaultAnswerOf([](DialogPrompter& p) { return p.confirm(QString(), QStringLiteral("保存？")); }, &answer),
              QStringLiteral("Yes"));
    EXPECT_TRUE(answer);

    ScriptedPrompter scripted;
    scripted.answer(true);
    EXPECT_TRUE(scripted.confirm(QStringLiteral("提示"), QStringLiteral("保存？")));
    ASSERT_EQ(scripted.shown().size(), 1);
    EXPECT_TRUE(scripted.shown().first().yesIsDefault);
}

TEST(DesktopUi, EnterPressesTheFocusedButton)
{
    QWidget w;
    auto* b = new QPushButton(QStringLiteral("确定"), &w);
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    pressOnEnter(b);
    w.show();
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(b, Qt::Key_Return, Qt::ShiftModifier);
    b->setEnabled(false);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
}

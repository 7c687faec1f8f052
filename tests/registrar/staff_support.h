/*
 * Builds a school database for the chosen engine with four staff accounts, and supplies helpers to
 * insert staff, make sheets, write CSV files and count rows. Three accounts are listed, and 9999
 * is hidden with show 0. StaffDbTest takes its engine from GetParam, so it runs only as a
 * parameterised test. Its tests reach the session through s() and share a scripted prompter and a
 * clock fixed at one moment.
 */
#pragma once
// A school database with a few staff for the staff, payroll and duty tests.
#include "TestDb.h"
#include "support/Fakes.h"

#include "common/sheets/Sheet.h"
#include "common/ui/Prompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace oa::staff_test {

inline QString u(const char* s) { return QString::fromUtf8(s); }

inline void addStaff(Session& s, const QString& tno, const QString& tname, const QString& mobile = QString(), int show = 1)
{
    // A null mobile is bound as a null string-typed value, so 手机 gets NULL; every account gets
    // password pw and group 科任教师.
    s.exec(QStringLiteral("insert into Teachers(Tno,tname,TPassWord,powdergroup,show,手机) values(:tno,:tname,'pw','科任教师',:show,:m)"),
           {{QStringLiteral("tno"), tno}, {QStringLiteral("tname"), tname}, {QStringLiteral("show"), show},
            {QStringLiteral("m"), mobile.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(mobile)}});
}

inline Sheet sheetOf(const QList<QStringList>& rows)
{
    return Sheet(rows);
}

inline QString writeCsv(const QTemporaryDir& dir, const QString& name, const QList<QStringList>& rows)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Fields are joined with bare commas and no quoting, and each row ends in CRLF.
    for (const QStringList& r : rows) f.write(r.join(QLatin1Char(',')).toUtf8() + "\r\n");
    return path;
}

inline int count(Session& s, const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); }

class StaffDbTest : public oa::test::EngineTest {
protected:
    void SetUp() override
    {
        db = std::make_unique<oa::test::SchoolDatabase>(GetParam());
        addStaff(s(), u("1001"), u("陈国华"), u("13800138001"));
        addStaff(s(), u("1002"), u("李慧敏"), u("13800138002"));
        addStaff(s(), u("1003"), u("黄志强"), QString());
        addStaff(s(), u("9999"), u("系统"), QString(), 0);   // a hidden account
    }
    Session& s() { return db->session(); }
    std::unique_ptr<oa::test::SchoolDatabase> db;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2026, 9, 30), QTime(10, 0, 0))};
};

}  // namespace oa::staff_test

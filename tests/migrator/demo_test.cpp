#include "TestDb.h"
#include "common/accounts/Accounts.h"
#include "common/config/VarSet.h"
#include "migrator/demo/DemoSchool.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace oa;
using namespace oa::test;

class DemoSchoolTest : public EngineTest {};

TEST_P(DemoSchoolTest, EveryWindowHasSomethingToShow)
{
    SchoolDatabase db(GetParam(), true);
    Session& s = db.session();
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from students")).toInt(), 2016);
    EXPECT_EQ(VarSet::list(s, QStringLiteral("xueqi")).size(), 2);
    EXPECT_EQ(VarSet::value(s, QStringLiteral("nowxueqi")), QStringLiteral("2026-2027"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(distinct TestName) from stuscore")).toInt(), 3);
    // Score analysis: two exams of the current year with their score lines, and the class teachers.
    EXPECT_EQ(s.scalar(QStringLiteral("select count(distinct TestName) from stuscore where Years='2026-2027'")).toInt(), 2);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from stuQuXian where years='2026-2027'")).toInt(), 2 * 3 * 6);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from keren where subject='班主任'")).toInt(), 3 * 8);
    EXPECT_EQ(s.scalar(QStringLiteral("select teacher from keren where subject='班主任' and grade='初一级' and class='01班'")).toString(),
              QStringLiteral("陈国华"));
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from varset where name='TestName' and vname1='关闭'")).toInt(), 1);
    EXPECT_TRUE(Accounts::versionCurrent(s));
    // The subject groups add up in the view.
    EXPECT_GT(s.scalar(QStringLiteral("select count(*) from mark where subject='数学'")).toInt(), 0);

    for (const auto& l : DemoSchool::logins()) {
        const auto m = Accounts::findMember(s, l.tno, l.password);
        ASSERT_TRUE(m) << l.tno.toStdString();
        EXPECT_EQ(m->tname, l.tname);
        EXPECT_EQ(m->powdergroup, l.group);
    }
    EXPECT_TRUE(Accounts::HasPermission(s, QStringLiteral("管理员"), QStringLiteral("系统参数")));
    EXPECT_TRUE(Accounts::HasPermission(s, QStringLiteral("管理员"), QStringLiteral("Registrar")));
    EXPECT_FALSE(Accounts::HasPermission(s, QStringLiteral("王建军"), QStringLiteral("Registrar")));

    // Lantern's counters for the head teacher: unread notices, messages, mails and work items.
    const QDateTime since = s.serverNow().addDays(-60);
    const Params p{{QStringLiteral("tname"), QStringLiteral("陈国华")}, {QStringLiteral("updatetime"), since},
                   {QStringLiteral("Havesee"), QStringLiteral("未查阅")}};
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT count(*) as shuliang  FROM gonggao g INNER JOIN  gonggaosee s ON g.id = s.fid    where ftype=:ftype  and   tname =:tname   and updatetime>:updatetime  and Havesee=:Havesee group by  s.tname"),
                       p + Params{{QStringLiteral("ftype"), QStringLiteral("通知")}}).toInt(), 3);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT count(*) as shuliang FROM message m INNER JOIN  seemessage s ON m.mid = s.mid  where sendto =:tname  and s.isdel='0' and updatetime>:updatetime  and havesee=:Havesee  group by  sendto"), p).toInt(), 2);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT  count(*) as shuliang  FROM email f INNER JOIN  emailsee s ON f.id = s.fid  where shouname =:tname and s.isdel=0   and updatetime>:updatetime and havesee=:Havesee  group by  shouname"), p).toInt(), 2);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from KaoQinQingJia where 审批人=:n and 审批状态='等待审批'"), {{QStringLiteral("n"), QStringLiteral("陈国华")}}).toInt(), 1);
}

// A term's work beyond the roll and the scores, read with the queries the windows use.
TEST_P(DemoSchoolTest, ATermOfWorkIsThereForEveryWindow)
{
    SchoolDatabase db(GetParam(), true);
    Session& s = db.session();
    auto n = [&](const QString& sql, const Params& p = {}) { return s.scalar(sql, p).toInt(); };
    const Params year{{QStringLiteral("y"), QStringLiteral("2026-2027")}};

    // 修改记录: corrections of the current year, some typed on another computer than the first entry; each
    // one's score row carries the new mark.
    EXPECT_EQ(n(QStringLiteral("select count(*) from stuscoreJilu where years=:y"), year), 8);
    EXPECT_EQ(n(QStringLiteral("select count(*) from stuscoreJilu where years=:y and computer<>oldcomputer"), year), 4);
    for (const QSqlRecord& r : s.rows(QStringLiteral("select Student, Subject, NewMark from stuscoreJilu"))) {
        const Params key{{QStringLiteral("name"), r.value(0)}, {QStringLiteral("subject"), r.value(1)}};
        EXPECT_DOUBLE_EQ(s.scalar(QStringLiteral("select score from stuscore where Years='2026-2027' and grade='初一级' and "
                                                 "class='01班' and TestName='期中考试' and Uname=:name and subject=:subject"), key)
                             .toDouble(),
                         r.value(2).toDouble())
            << r.value(0).toString().toStdString();
    }

    // 安排考试座位表: every 初二级 student at school seated once, 30 to a room, classmates never side by side;
    // the students carry the same room and seat.
    const Params seating{{QStringLiteral("y"), QStringLiteral("2026-2027")}, {QStringLiteral("g"), QStringLiteral("初二级")},
                         {QStringLiteral("t"), QStringLiteral("期中考试")}};
    const int atSchool = n(QStringLiteral("select count(*) from students where Years=:y and grade=:g and 是否离校<>'是'"),
                           {seating[0], seating[1]});
    EXPECT_EQ(atSchool, 335);
    EXPECT_EQ(n(QStringLiteral("select count(*) from stuKaoHao where 学期=:y and 级别=:g and 考试名称=:t"), seating), atSchool);
    EXPECT_EQ(n(QStringLiteral("select count(*) from (select distinct 试室号, 座位号 from stuKaoHao) x")), atSchool);
    EXPECT_EQ(n(QStringLiteral("select max(座位号) from stuKaoHao")), 30);
    EXPECT_EQ(n(QStringLiteral("select count(*) from stuKaoHao k join students t on t.id=k.SID where t.shishihao=k.试室号 "
                               "and t.zuoweihao=k.座位号 and t.kaohao=k.考号")), atSchool);
    EXPECT_EQ(n(QStringLiteral("select count(*) from stuKaoHao a join stuKaoHao b on a.试室号=b.试室号 and b.座位号=a.座位号+1 "
                               "where a.班别=b.班别")), 0);
    EXPECT_GT(n(QStringLiteral("select count(*) from stuKaoHao where 分数>0")), 300);

    // 考试题库设置 and 考试控制页面: a paper, an exam of one class made from it, and who handed in.
    EXPECT_EQ(n(QStringLiteral("select count(*) from KaoShiShiJuan where 年级='初二级' and 科目='数学' and 试卷名称='一元一次方程单元测试'")), 10);
    const int exam = n(QStringLiteral("select KaoShiID from KaoShi where 班别='01班' and 级别='初二级'"));
    ASSERT_GT(exam, 0);
    const Params id{{QStringLiteral("id"), QString::number(exam)}};
    EXPECT_EQ(n(QStringLiteral("select count(*) from KaoShiList where KaoShiID=:id"), id), 42);
    EXPECT_EQ(n(QStringLiteral("select count(*) from KaoShiList where KaoShiID=:id and 交卷时间 is not null"), id), 39);
    EXPECT_EQ(n(QStringLiteral("select count(*) from KaoShiMingXi where KaoShiID=:id"), id), 420);
    EXPECT_EQ(n(QStringLiteral("select count(*) from KaoShiList l join students t on t.tongyibianhao=l.SID where l.KaoShiID=:id "
                               "and t.Years='2026-2027'"), id), 42) << "answers are keyed by 学籍号";

    // 值日值班 and 工资导入: a rota of two teachers per school day, and a pay batch for every member but admin.
    const int dutyDays = n(QStringLiteral("select count(distinct curDate) from CalendarPlan where PlanType='值日值班' and title='晚自修值班'"));
    EXPECT_EQ(dutyDays, 10);
    EXPECT_EQ(n(QStringLiteral("select count(*) from CalendarPlan where PlanType='值日值班'")), 2 * dutyDays);
    EXPECT_EQ(n(QStringLiteral("select count(distinct label) from gongzi")), 1);
    EXPECT_EQ(n(QStringLiteral("select count(*) from gongzi")),
              4 * n(QStringLiteral("select count(*) from Teachers where Tno<>'admin'")));

    // Lantern's 文件管理 for 陈国华: his notice asking for files, with three handed in.
    const int notice = n(QStringLiteral("select id from gonggao where upName='陈国华' and 上交资料='是' and ftype='通知'"));
    ASSERT_GT(notice, 0);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM gonggaosee s INNER JOIN gonggaoSeeFile f ON s.sid = f.sID where s.fid=:fid"),
                {{QStringLiteral("fid"), notice}}), 3);
    // Registrar's four document exports each find something this year.
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM wendang w INNER JOIN wendangFile f ON w.id = f.fID WHERE years=:y and ftype='教案'"), year), 2);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM bumenfile b INNER JOIN bumenfilevalue f ON b.id = f.fID WHERE years=:y and bumen='教务处文件'"), year), 1);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM yinshua y INNER JOIN yinshuaFile f ON y.id = f.ziliaoID WHERE xueqi=:y and grade='初二级'"), year), 1);
    EXPECT_EQ(n(QStringLiteral("SELECT count(*) FROM subject s INNER JOIN subjectFile f ON s.id = f.fid WHERE years=:y and Grade='初一级'"), year), 1);
}

OA_INSTANTIATE_ENGINES(DemoSchoolTest);

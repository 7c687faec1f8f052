/*
 * Runs the login and account queries against teachers, teacherpowder, varset and logindata, always
 * through the caller's Session with named parameters. The lookups take the first row returned and
 * treat an empty result as no member, no permission, an out-of-date version or no address
 * restriction. addressAllowed is a pure text test on the prefix that allowedAddressPrefix reads.
 * deleteOrdinaryAccounts first reads every account to choose the ids to spare, then issues a
 * single delete.
 */
#include "common/accounts/Accounts.h"

#include "common/config/VarSet.h"

namespace oa::Accounts {

std::optional<Member> findMember(Session& s, const QString& tno, const QString& password)
{
    const auto r = s.rows(QStringLiteral("SELECT * FROM teachers where Tno=:Tno and TPassWord=:TPassWord"),
                          {{QStringLiteral("Tno"), tno}, {QStringLiteral("TPassWord"), password}});
    if (r.isEmpty()) return std::nullopt;
    // When several rows match, the first one returned supplies the name and the group.
    return Member{fieldText(r.first().value(QStringLiteral("tname"))),
                  fieldText(r.first().value(QStringLiteral("powdergroup")))};
}

bool HasPermission(Session& s, const QString& tname, const QString& permission)
{
    // Joins the member to his group's grants through powdergroup; any one matching row is enough,
    // so duplicate grants change nothing.
    return !s.rows(QStringLiteral("select p.powderdetail from teachers t,teacherpowder p where "
                                  "t.powdergroup=p.powdergroup and tname=:tname and powderdetail=:powderdetail"),
                   {{QStringLiteral("tname"), tname}, {QStringLiteral("powderdetail"), permission}})
                .isEmpty();
}

bool versionCurrent(Session& s)
{
    const auto r = s.rows(QStringLiteral("select * from varset where name='Version' order by vid"));
    return !r.isEmpty() && fieldText(r.first().value(QStringLiteral("vname"))) == QLatin1String(kRequiredVersion);
}

QString allowedAddressPrefix(Session& s)
{
    const auto r = s.rows(QStringLiteral("select * from varset where name='IP' order by vid"));
    return r.isEmpty() ? QString() : fieldText(r.first().value(QStringLiteral("vname")));
}

bool addressAllowed(const QString& prefix, const QString& address)
{
    return address.startsWith(prefix, Qt::CaseSensitive);
}

void recordLogin(Session& s, const QString& userno, const QString& userName, const QString& loginIP,
                 const QString& loginType)
{
    const QDateTime now = s.serverNow();
    s.exec(QStringLiteral("insert into logindata(userno,userName,loginIP,loginDatetime,loginType,loginResult)  "
                          "values(:userno,:userName,:loginIP,:loginTime,:loginType,:loginResult)"),
           {{QStringLiteral("userno"), userno},
            {QStringLiteral("userName"), userName},
            {QStringLiteral("loginIP"), loginIP},
            {QStringLiteral("loginTime"), now},
            {QStringLiteral("loginType"), loginType},
            {QStringLiteral("loginResult"), QStringLiteral("【登陆成功】")}});
}

int deleteOrdinaryAccounts(Session& s, const QString& runnerTname)
{
    const QString admin = QString::fromUtf8(kAdminGroup);
    const QString runner = runnerTname.trimmed();
    QVariantList keep;
    bool adminStays = false;
    QVariant firstAdmin;
    // Rows come in id order, so the first administrator is the ordinary one with the lowest id.
    for (const QSqlRecord& r : s.rows(QStringLiteral("select id, tname, powdergroup, show from teachers order by id"))) {
        const QVariant show = r.value(QStringLiteral("show"));
        const bool isAdmin = fieldText(r.value(QStringLiteral("powdergroup"))).trimmed() == admin;
        const bool ordinary = !show.isNull() && show.toInt() == 1;
        const bool isRunner = !runner.isEmpty() && fieldText(r.value(QStringLiteral("tname"))).trimmed() == runner;
        // Rows the delete will not touch (show null or not 1) and the runner count as staying;
        // only a staying row can set adminStays.
        if (!ordinary || isRunner) {
            if (isRunner && ordinary) keep << r.value(QStringLiteral("id"));
            adminStays = adminStays || isAdmin;
        } else if (isAdmin && firstAdmin.isNull()) {
            firstAdmin = r.value(QStringLiteral("id"));
        }
    }
    // Example: id 2 is an ordinary administrator and id 3 the runner, who is not one; nothing
    // staying is an administrator, so keep becomes [3, 2] and the delete spares both.
    if (!adminStays && !firstAdmin.isNull()) keep << firstAdmin;
    QString sql = QStringLiteral("delete from teachers where show=1");
    Params p;
    if (!keep.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < keep.size(); ++i) {
            marks << QStringLiteral(":k%1").arg(i);
            p.append({QStringLiteral("k%1").arg(i), keep[i]});
        }
        // The spared ids are bound as :k0, :k1, … and never written into the statement text.
        sql += QStringLiteral(" and id not in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // A negative affected count is reported as 0.
    return std::max(0, s.exec(sql, p).rowsAffected());
}

}  // namespace oa::Accounts

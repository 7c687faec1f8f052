/*
 * Fills the empty score rows for one exam and subject in one of two ways, chosen by the session's
 * engine. On SQL Server it calls the stored procedure by name with named parameters. On any other
 * engine it runs the same statement text from routines inside a Transaction and commits it. The
 * two functions differ only in taking a class or an exam room.
 */
#include "common/scores/ScoreRows.h"

#include "common/schema/Routines.h"

namespace oa {

void putstutoscore(Session& s, const QString& years, const QString& grade, const QString& cls, const QString& subject,
                            const QString& testname)
{
    if (s.engine() == Engine::SqlServer) {
        s.exec(QStringLiteral("exec putstutoscore @years=:years, @grade=:grade, @class=:class, @subject=:subject, @testname=:testname"),
             {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade}, {QStringLiteral("class"), cls},
              {QStringLiteral("subject"), subject}, {QStringLiteral("testname"), testname}});
        return;
    }
    // The commit comes only after exec returns, so an exec that throws never reaches it.
    Transaction tx(s);
    s.exec(routines::putstutoscoreSql(), {{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade},
                              {QStringLiteral("class"), cls}, {QStringLiteral("subject"), subject},
                              {QStringLiteral("testname"), testname}});
    tx.commit();
}

void shiShiPutstutoscore(Session& s, const QString& years, const QString& grade, const QString& shishihao,
                                  const QString& subject, const QString& testname)
{
    // Both paths bind this one parameter set. The procedure's parameter is spelled @Shishihao,
    // while the bound name stays :shishihao.
    const Params p{{QStringLiteral("years"), years}, {QStringLiteral("grade"), grade},
                   {QStringLiteral("shishihao"), shishihao}, {QStringLiteral("subject"), subject},
                   {QStringLiteral("testname"), testname}};
    if (s.engine() == Engine::SqlServer) {
        s.exec(QStringLiteral("exec ShiShiputstutoscore @years=:years, @grade=:grade, @Shishihao=:shishihao, @subject=:subject, @testname=:testname"), p);
        return;
    }
    Transaction tx(s);
    s.exec(routines::shiShiputstutoscoreSql(), p);
    tx.commit();
}

}  // namespace oa

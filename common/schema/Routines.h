#pragma once
#include "common/db/Engine.h"

#include <QString>
#include <QStringList>

namespace oa::routines {

// Triggers the upgrade scripts create: GongZuoRiZhiInsert, delGongWenfile. Empty for an unknown name.
QStringList createTrigger(Engine engine, const QString& name);
// Stored procedures exist only on SQL Server; elsewhere the same statements run from ScoreRows and Session.
QStringList createProcedure(Engine engine, const QString& name);
// Counter: one statement that advances the varset counter named :name and returns its new value.
QString incidStatement(Engine engine);

// The procedure texts the school database has always had; the view text likewise.
QString putstutoscoreSql();          // INSERT … SELECT with :years :grade :class :subject :testname
QString shiShiputstutoscoreSql();    // the same for one exam room, :shishihao instead of :class
QString markViewSql();               // CREATE VIEW dbo.mark AS …

}  // namespace oa::routines

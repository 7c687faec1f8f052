/*
 * Fills combo boxes from varset rows for a key and selects the stored current value. All three
 * public functions read the same vid-ordered query through varRows. FillOpenVarList filters on
 * vname1, and SelectVarCurrent takes the first row's vname as the current value. Call
 * SelectVarCurrent after a fill, since it only selects a value already in the list.
 */
#include "registrar/base/ListHelpers.h"

#include "common/db/Session.h"

#include <QComboBox>
#include <QLineEdit>

namespace oa {

namespace {
// openOnly changes no rows; FillOpenVarList filters on vname1 itself.
QList<QSqlRecord> varRows(Session& s, const QString& key, bool openOnly)
{
    // The exam lists were written with their own spacing; the statements mean the same.
    const QString sql = openOnly ? QStringLiteral("select * from varset  where name=:name   order by vid")
                                 : QStringLiteral("select * from varset where name=:name order by vid");
    return s.rows(sql, {{QStringLiteral("name"), key}});
}
}  // namespace

void FillVarList(Session& s, const QString& key, QComboBox* list)
{
    const auto rows = varRows(s, key, false);
    list->clear();
    for (const QSqlRecord& r : rows) list->addItem(fieldText(r.value(QStringLiteral("vname"))));
}

void FillOpenVarList(Session& s, const QString& key, QComboBox* list)
{
    const auto rows = varRows(s, key, true);
    list->clear();
    for (const QSqlRecord& r : rows)
        if (fieldText(r.value(QStringLiteral("vname1"))) != QStringLiteral("关闭"))
            list->addItem(fieldText(r.value(QStringLiteral("vname"))));
}

void SelectVarCurrent(Session& s, const QString& key, QComboBox* list)
{
    const auto rows = varRows(s, key, false);
    // With no rows the selection is left unchanged.
    if (rows.isEmpty()) return;
    const QString stored = fieldText(rows.first().value(QStringLiteral("vname")));
    const QString trimmed = stored.trimmed();
    if (!ListHasText(trimmed, list)) return;
    // Example: a stored "高一 " is found as "高一"; an editable list then shows "高一 " with its
    // trailing blank.
    list->setCurrentIndex(list->findText(trimmed, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (list->isEditable()) list->setEditText(stored);
}

bool ListHasText(const QString& text, const QComboBox* list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == text) return true;
    return false;
}

}  // namespace oa

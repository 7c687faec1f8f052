/*
 * Supplies the fixed five-column layout and the 学籍号 value for a student-update import. The rest of
 * the work comes from StudentUpdateImport, and the constructor loads its lists once.
 */
#include "registrar/imports/NumberImport.h"

#include "registrar/imports/framework/ImportText.h"

namespace oa {

NumberImport::NumberImport(Session& s, Prompter& p, const Clock& clock) : StudentUpdateImport(s, p, clock)
{
    reloadLists();
}

QStringList NumberImport::fixedHeaders() const
{
    return {QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("学籍号")};
}

QString NumberImport::headerMessage(int column) const
{
    // The fifth column has its own wording. Any other column, for example index 1, reads "第2列必须为
    // 班别".
    if (column == 4) return QStringLiteral("第一行第5列必须为 学籍号");
    return QStringLiteral("第一行第%1列必须为  ").arg(column + 1) + fixedHeaders().value(column);
}

Params NumberImport::updateValues(int r) const
{
    // The fifth sheet column, passed through nonNull, becomes the tongyibianhao written for row r.
    return {{QStringLiteral("tongyibianhao"), ImportText::nonNull(grid_.cell(r, 4))}};
}

}  // namespace oa

#include "registrar/imports/SeatImport.h"

#include "common/config/VarSet.h"
#include "common/sheets/SheetReader.h"
#include "registrar/imports/framework/ImportText.h"

namespace oa {

namespace {

const QString kKaohao = QStringLiteral("考号");
const QString kRoom = QStringLiteral("试室号");
const QString kSeat = QStringLiteral("座位号");

}  // namespace

SeatImport::SeatImport(Session& s, Prompter& p, const Clock& clock) : StudentUpdateImport(s, p, clock)
{
    reloadLists();
}

void SeatImport::reloadLists()
{
    StudentUpdateImport::reloadLists();
    rooms_ = VarSet::list(s_, QStringLiteral("shishihao"));
}

int SeatImport::loadColumns(const Sheet& sheet) const
{
    int columns = 0;
    while (!sheet.cell(1, columns).trimmed().isEmpty()) ++columns;
    return columns;
}

QStringList SeatImport::fixedHeaders() const
{
    return {QStringLiteral("级别"), QStringLiteral("班别"), QStringLiteral("学号"), QStringLiteral("姓名")};
}

QString SeatImport::headerMessage(int column) const
{
    return QStringLiteral("第一行第%1列必须为  ").arg(column + 1) + fixedHeaders().value(column);
}

std::optional<QString> SeatImport::checkOtherHeaders() const
{
    // A header passes when it occurs within the field list, so "号" passes (and names no field: the save
    // leaves that column alone) while "学号" does not.
    for (int c = 4; c <= 6; ++c) {
        const QString h = grid_.trimmed(0, c);
        if (!h.isEmpty() && !fieldText().contains(h))
            return QStringLiteral("表头【") + h + QStringLiteral("】不是系统设定的字段,系统字段包括：") + fieldText();
    }
    return std::nullopt;
}

int SeatImport::columnOf(const QString& header) const
{
    int found = -1;
    for (int c = 4; c <= 6; ++c)
        if (grid_.trimmed(0, c) == header) found = c;
    return found;
}

int SeatImport::checkValues(int r)
{
    int problems = 0;
    if (const int c = columnOf(kRoom); c >= 0) {
        const QString v = grid_.trimmed(r, c);
        if (!v.isEmpty()) {
            const auto room = ImportText::toInteger(v);
            if (!room) {
                // The save could not store it: a problem, not just a note.
                ++problems;
                addResult(who(r) + QStringLiteral("试室号 ") + v + QStringLiteral(" 不是整数"), r);
            } else {
                // The room's number need only occur within the list's text: schools name their rooms
                // "第01试室", "第02试室", …, and the line is advice that never blocks the save.
                const bool known = rooms_.join(QLatin1Char('\n')).contains(QString::number(*room));
                if (!known) addResult(who(r) + QStringLiteral("试室号 ") + v + QStringLiteral(" 不是系统设定的 "), r);
            }
        }
    }
    if (const int c = columnOf(kSeat); c >= 0) {
        const QString v = grid_.trimmed(r, c);
        if (!v.isEmpty() && !ImportText::toInteger(v)) {
            ++problems;
            addResult(who(r) + QStringLiteral("座位号 ") + v + QStringLiteral(" 不是整数"), r);
        }
    }
    return problems;
}

Params SeatImport::updateValues(int r) const
{
    Params p;
    if (const int c = columnOf(kKaohao); c >= 0) p.append({QStringLiteral("kaohao"), ImportText::nonNull(grid_.cell(r, c))});
    // An empty room or seat cell clears the value; the check has refused any other text that is no integer.
    if (const int c = columnOf(kRoom); c >= 0) {
        const auto room = ImportText::toInteger(grid_.cell(r, c));
        p.append({QStringLiteral("shishihao"), room ? QVariant(QString::number(*room)) : QVariant(QMetaType::fromType<QString>())});
    }
    if (const int c = columnOf(kSeat); c >= 0) {
        const auto seat = ImportText::toInteger(grid_.cell(r, c));
        p.append({QStringLiteral("zuoweihao"), seat ? QVariant(*seat) : QVariant(QMetaType::fromType<int>())});
    }
    return p;
}

}  // namespace oa

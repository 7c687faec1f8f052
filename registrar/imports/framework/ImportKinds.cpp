/*
 * Maps the names that --import takes to ImportKind values and pulls that option's value out of a
 * command line. Lookup is a case-insensitive linear scan of one constant table in which the six
 * letters A to F all map to Scores, so the kind alone does not say which letter was given.
 */
#include "registrar/imports/framework/ImportKinds.h"

#include <QLatin1String>

namespace oa {

namespace {

struct KindName {
    const char* name;
    ImportKind kind;
};

// The one table of the names --import takes.
constexpr KindName kKinds[] = {
    {"roster", ImportKind::Roster},           {"seats", ImportKind::Seats},
    {"numbers", ImportKind::Numbers},         {"A", ImportKind::Scores},
    {"B", ImportKind::Scores},                {"C", ImportKind::Scores},
    {"D", ImportKind::Scores},                {"E", ImportKind::Scores},
    {"F", ImportKind::Scores},                {"staff", ImportKind::Staff},
    {"addressbook", ImportKind::AddressBook}, {"personnel", ImportKind::Personnel},
    {"payroll", ImportKind::Payroll},         {"duty", ImportKind::Duty},
};

}  // namespace

std::optional<ImportKind> importKindFromName(const QString& name)
{
    // The first matching entry is returned, and any case matches: "ROSTER" and "roster" both give
    // Roster, and "a" gives Scores.
    for (const KindName& k : kKinds)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return k.kind;
    return std::nullopt;
}

QString importKindArgument(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        // A bare "--import" that is the last argument has no value, so the scan moves on; the
        // first usable form wins, e.g. {"x", "--import", "seats"} gives "seats".
        if (arguments[i] == QStringLiteral("--import") && i + 1 < arguments.size()) return arguments[i + 1];
        // mid(9) drops the nine characters of "--import=", so "--import=roster" gives "roster" and
        // a bare "--import=" gives an empty string.
        if (arguments[i].startsWith(QStringLiteral("--import="))) return arguments[i].mid(9);
    }
    return {};
}

bool isStaffImportKind(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Staff:
    case ImportKind::AddressBook:
    case ImportKind::Personnel:
    case ImportKind::Payroll:
    case ImportKind::Duty:
        return true;
    case ImportKind::Roster:
    case ImportKind::Seats:
    case ImportKind::Numbers:
    case ImportKind::Scores:
        return false;
    }
    // Reached only when kind holds a value that is none of the listed enumerators.
    return false;
}

}  // namespace oa

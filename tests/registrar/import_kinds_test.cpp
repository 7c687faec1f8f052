// The names `registrar --import` takes: one table, any case, both spellings of the option.
#include "registrar/imports/framework/ImportKinds.h"

#include <gtest/gtest.h>

using namespace oa;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(ImportKinds, NamesMapToTheirKindInAnyCase)
{
    struct Case {
        const char* name;
        std::optional<ImportKind> kind;
        bool staff;
    };
    const Case cases[] = {
        {"roster", ImportKind::Roster, false},   {"SEATS", ImportKind::Seats, false},
        {"Numbers", ImportKind::Numbers, false}, {"a", ImportKind::Scores, false},
        {"F", ImportKind::Scores, false},        {"staff", ImportKind::Staff, true},
        {"AddressBook", ImportKind::AddressBook, true}, {"personnel", ImportKind::Personnel, true},
        {"PAYROLL", ImportKind::Payroll, true},  {"duty", ImportKind::Duty, true},
        // Not kinds: a seventh score layout, a near miss, nothing.
        {"G", std::nullopt, false},              {"rosters", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ImportKind> kind = importKindFromName(u(c.name));
        EXPECT_EQ(kind, c.kind);
        if (kind) EXPECT_EQ(isStaffImportKind(*kind), c.staff);
    }
}

TEST(ImportKinds, TheKindIsReadFromEitherSpellingOfTheOption)
{
    EXPECT_EQ(importKindArgument({u("registrar"), u("--import"), u("payroll"), u("x.xls")}), u("payroll"));
    EXPECT_EQ(importKindArgument({u("registrar"), u("--import=duty"), u("x.xls")}), u("duty"));
    EXPECT_EQ(importKindArgument({u("registrar"), u("--database"), u("x")}), QString());
    // "--import" last, with no value after it, names no kind.
    EXPECT_EQ(importKindArgument({u("registrar"), u("--import")}), QString());
}

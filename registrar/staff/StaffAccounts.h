#pragma once
#include "common/db/Session.h"
#include "common/ui/Prompter.h"

#include <QSqlRecord>
#include <QStringList>

namespace oa {

struct Sheet;

// The administrator access code asked for before the bulk deletions of staff data.
inline constexpr const char* kAdminAccessCode = "50715071";

// Asks for the access code in an input box with the given title; a wrong code shows "密码错误！". True when
// the code was right.
bool askAdminCode(Prompter& p, const QString& title);

// The system user accounts (Teachers) and their address-book columns: sheet and clipboard import, bulk
// deletion, export, and the address-book import.
class StaffAccounts {
public:
    // `runner` is the display name of the member at the desk: delete-all keeps his account.
    StaffAccounts(Session& s, Prompter& p, QString runner = {}) : s_(s), p_(p), runner_(std::move(runner)) {}

    static QString defaultPassword() { return QStringLiteral("629"); }
    // The web site's picture set of an account imported from sheet row r (1-based; row 2 is the first account).
    static QString pictureSet(int sheetRow);

    // "select * from teachers where show=1 order by tno"
    QList<QSqlRecord> listAccounts();

    struct Result {
        bool ok = false;          // ran to its end (a stop at an empty name is an end)
        bool cancelled = false;
        int inserted = 0;         // accounts inserted, or address-book rows updated
        QStringList skipped;      // accounts left out (staff numbers seen twice), names not found
        QString message;          // the closing message or the error shown
    };

    // "导入教师Excel": asks, chooses a file, inserts one account per row from row 2.
    Result importAccounts();
    Result importAccountsFile(const QString& path);
    Result importAccountsSheet(const Sheet& sheet);
    // "粘贴教师名单": the clipboard's text, one account per line, four tab-separated fields.
    Result pasteAccounts(const QString& clipboardText);
    // "删除教师用户": access code, question, then every listed account and every contact group.
    bool deleteAll();
    // "导出教师EXCEL": the listed accounts, never their passwords. False when nothing was written.
    bool exportAccounts(const QList<QSqlRecord>& listed);
    bool exportAccountsTo(const QList<QSqlRecord>& listed, const QString& path);

    // "导入通讯录Excel": names looked up over all accounts; their four address-book columns set.
    Result importAddressBook();
    Result importAddressBookFile(const QString& path);
    Result importAddressBookSheet(const Sheet& sheet);

private:
    using SheetImport = Result (StaffAccounts::*)(const Sheet&);
    // The one road of the sheet imports: the question, the file dialog, reading the file, then `fromSheet`.
    // The clipboard's list joins the sheet's at writeAccounts.
    Result importChosenFile(const QString& question, SheetImport fromSheet);
    Result importFile(const QString& path, SheetImport fromSheet);

    struct AccountRow {
        QString label;   // "第N行", as the messages name the row
        QString tno, tname, password, group;
        QVariant imgdir;
    };
    // Writes the rows in one transaction under the accounts lock, skipping staff numbers already stored
    // (read inside the transaction) or given twice. A row the database or a length refuses ends the run:
    // the rows before it are kept and the message says so. Messages come after the commit.
    Result writeAccounts(const QList<AccountRow>& rows, bool announce);
    // Inserts one account; false (with the message shown) when the database or a length refuses it.
    void insertAccount(const QString& tno, const QString& tname, const QString& password, const QString& group,
                       const QVariant& imgdir);
    Session& s_;
    Prompter& p_;
    QString runner_;
};

}  // namespace oa

#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace oa {

class Prompter;
class Session;
enum class Engine;

// The administrator access code, asked for before initialisation and bulk deletions.
inline constexpr const char* kAccessCode = "50715071";

// The school types whose grade lists initialisation seeds.
struct SchoolTypes {
    bool primary = false;   // 小学
    bool junior = true;     // 初中
    bool senior = false;    // 高中
};

// One seeded varset row.
struct SeedRow {
    int vid;
    QString vname;
};
QList<SeedRow> gradeRows(const SchoolTypes& t);     // varset "grade"
QList<SeedRow> beikejiRows(const SchoolTypes& t);   // varset "beikeji"
// The tables initialisation empties, in order (teachers first: only the accounts with show=1).
const QStringList& initialisedTables();

// The hidden tools behind the code field of the settings window.
enum class MaintenancePanel { None, Options, Banner, SqlConsole };
MaintenancePanel panelForCode(const QString& code);

// The banner as the web site reads it: a link to the company's address with its name.
QString bannerLink(const QString& address, const QString& name);
// Text in the banner row's blob columns: UTF-8, or GBK on SQL Server where the web site reads the school's
// code page. Reading accepts either.
QByteArray bannerBytes(Engine e, const QString& text);
QString bannerText(const QByteArray& bytes);
// The company name of the banner row; *hasBanner tells whether there is one.
QString readBannerName(Session& s, bool* hasBanner = nullptr);

// Initialisation, the initialisation marker, personal options and the company banner; knows no widget.
class SystemSettings {
public:
    struct InitResult {
        bool done = false;
        QList<QPair<QString, int>> deleted;   // table, rows deleted (teachers: the non-built-in accounts)
        QStringList missing;                  // tables this database does not have, skipped
        QString error;                        // why it was rolled back
        bool alreadyInitialised = false;      // the marker says it was done (perhaps by another desktop)
    };

    // `runner` is the display name of the member at the desk: initialisation keeps his account.
    SystemSettings(Session& s, Prompter& p, QString runner = {}) : s_(s), p_(p), runner_(std::move(runner)) {}

    // The marker reads "备课文件的ID": the database was never initialised.
    bool initialisable();
    // Asks for the code and a Yes/No, then seeds the grade lists and empties the working tables in one
    // transaction. A table the database lacks is skipped and listed; any other failure rolls everything back
    // and is shown. The backup day becomes the server time as the workstation shows it (no backup yet).
    InitResult initialise(const SchoolTypes& types);
    // "不再初始化": asks for the code and sets the marker without deleting anything. true when marked.
    bool markInitialised();

    bool optionOn(const QString& caption);
    void setOption(const QString& caption, bool on);

    // Replaces the banner row in one transaction.
    void saveBanner(const QString& name, const QString& address);
    QString bannerName(bool* hasBanner = nullptr) { return readBannerName(s_, hasBanner); }

    // The user tables of the database, sorted, each once.
    QStringList tableNames();

private:
    bool askCode(const QString& caption, const QString& label);
    InitResult alreadyInitialised();
    Session& s_;
    Prompter& p_;
    QString runner_;
};

}  // namespace oa

#pragma once
#include "common/sms/Sms.h"
#include "registrar/imports/framework/ImportPipeline.h"

#include <QDateTime>
#include <atomic>
#include <optional>
#include <functional>

namespace oa {

// One member's pay notice, composed at the save and sent after it.
struct PayText {
    QString ordinal;   // the sheet's free first column
    QString name;
    QString phone;     // Teachers.手机 of the first account of that name
    QString text;
};

// How the texts of one save went.
struct PayTextTally {
    int sent = 0;      // texts the gateway answered
    int failed = 0;    // texts that did not go out
    // The gateway could not be reached: the run stopped at that text. notSent names everyone from that text on.
    bool stopped = false;
    QString stopReason;
    QStringList notSent;
};

// The month's pay sheet: sheet cell (r, c) sits in grid cell (c − 1, r − 1), so grid row 1 is the header
// (column 1 "姓名", columns 2… the pay items) and grid rows 2… the people. Saved into gongzi under a batch
// label; each person can then be texted their own non-zero items.
class PayrollImport : public ImportTab {
public:
    PayrollImport(Session& s, Prompter& p, const Clock& clock);

    // "文件内容检查": B2 must read 姓名, every name must be an account, every pay cell a number or empty.
    ImportOutcome check();

    struct SaveOptions {
        QDateTime payDate;     // the form's date picker
        QString sender;        // the logged-in member's display name
        bool texts = false;    // "同时发送到手机"
    };
    // "到存到以下日期": asks, writes every row in one transaction and disables the save. With texts, the
    // composed notices are left in pendingTexts() for sendTexts(); nothing has been sent yet.
    ImportOutcome save(const SaveOptions& options);
    const QList<PayText>& pendingTexts() const { return pending_; }
    QDateTime sendTime() const { return sendTime_; }   // server time at the start of the save
    SmsAccount smsAccount() const { return account_; }  // the gateway account read at the start of the save

    // The label every row of a save carries: "文件:" + file name + pay date-time text.
    static QString batchLabel(const QString& path, const QDateTime& payDate);
    // The notice of grid row p: name + "本次工资发放明细表：" + non-zero items + ",请查收！【sender】".
    QString composeText(int row, const QString& sender) const;
    // The number a pay cell converts to; nullopt when empty or not a number.
    static std::optional<double> payValue(const QString& cell);
    // Whether an item appears in a notice: a number whose nearest whole number (halves to even) is not 0.
    static bool shownInText(const QString& cell);

    int people() const;          // grid rows 2… until the name column is empty
    int lastItemColumn() const;  // grid columns 2… until the header (row 1) is empty

    // Sends the texts one by one through one gateway. report(index, line, sent) is called after each, on the
    // calling thread. Needs no session: it may run on a worker thread. A gateway that cannot be reached ends the
    // run at that text (each further text would wait out the same timeout); a refused number or an HTTP error
    // answer is that text's failure and the run goes on.
    static PayTextTally sendTexts(SmsGateway& gateway, const SmsAccount& account, const QList<PayText>& texts,
                                  const std::function<void(int index, const QString& line, bool sent)>& report,
                                  const std::atomic<bool>* cancel = nullptr);
    // After the texts: the ledger row when at least one went out (unless textWentOut wrote it already), the
    // tally in the result list and a message naming who got no text when the run stopped.
    void finishTexts(const PayTextTally& tally, const QString& sender, const QString& serverAddress);
    // Called on the session's thread as soon as a text went out: the save's ledger row is written then, once,
    // so a run cut off later (a closed or killed program) still has its row.
    void textWentOut(const QString& sender, const QString& serverAddress);
    // The closing line of a run: the counts, and when it stopped, why and who did not get a text.
    static QString tallyLine(const PayTextTally& tally);

    // The result line of one text.
    static QString resultLine(const PayText& t, const QString& answer) { return t.ordinal + QStringLiteral("、") + t.name + QStringLiteral(":  ") + answer; }

protected:
    // Sheet row 2 is the header and the names are in column 2; the grid keeps the sheet's own columns.
    ImportOutcome readSheet(const Sheet& sheet, const QString& path) override;
    QString loadedMessage(int rows) const override { return QString::number(rows); }
    bool announceLoad() const override { return false; }
    int rowsToCheck() const override { return people(); }

private:
    int storedRows(const QString& label);
    // The notices of every person, each to the mobile number of the first account of that name.
    QList<PayText> composeTexts(const QString& sender);
    // Writes every pay cell under the lock in one transaction and returns the batch label the rows carry;
    // throws DbError when nothing was written.
    QString writeBatch(const QString& label, int already, const QDateTime& payDate);

    QList<PayText> pending_;
    QDateTime sendTime_;
    bool ledgerWritten_ = false;   // this save's SMS ledger row is stored
    SmsAccount account_;
};

// The "导入工资查看" tab: the 20 newest batches, the rows of one, deleting them.
class PayrollReview {
public:
    PayrollReview(Session& s, Prompter& p) : s_(s), p_(p) {}
    static constexpr int kBatches = 20;
    QStringList refreshBatches();
    const QStringList& batches() const { return batches_; }
    void choose(const QString& label);
    bool find(const QString& label);
    bool isOpen() const { return open_; }
    QString shown() const { return shown_; }
    const QList<QSqlRecord>& rows() const { return rows_; }
    bool deleteShown();
    static QList<QPair<QString, QString>> gridColumns();

private:
    Session& s_;
    Prompter& p_;
    QStringList batches_;
    bool open_ = false;
    QString shown_;
    QList<QSqlRecord> rows_;
};

}  // namespace oa

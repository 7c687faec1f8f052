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
};

// The month's pay sheet: sheet cell (r, c) sits in grid cell (c − 1, r − 1), so grid row 1 is the header
// (column 1 "姓名", columns 2… the pay items) and grid rows 2… the people. Saved into gongzi under a batch
// label; each person can then be texted their own non-zero items.
class PayrollImport : public ImportTab {
public:
    PayrollImport(Session& s, Prompter& p, const Clock& clock);

    ImportOutcome browse();
    ImportOutcome loadFile(const QString& path);
    ImportOutcome loadSheet(const Sheet& sheet, const QString& path);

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
    // calling thread. Needs no session: it may run on a worker thread.
    static PayTextTally sendTexts(SmsGateway& gateway, const SmsAccount& account, const QList<PayText>& texts,
                                  const std::function<void(int index, const QString& line, bool sent)>& report,
                                  const std::atomic<bool>* cancel = nullptr);
    // After the texts: the ledger row when at least one went out, the tally in the result list and a message.
    void finishTexts(const PayTextTally& tally, const QString& sender, const QString& serverAddress);

    // The result line of one text.
    static QString resultLine(const PayText& t, const QString& answer) { return t.ordinal + QStringLiteral("、") + t.name + QStringLiteral(":  ") + answer; }

protected:
    QString loadedMessage(int rows) const override { return QString::number(rows); }
    QString ordinal(int) const override { return QString(); }
    int rowsToCheck() const override { return people(); }

private:
    QList<PayText> pending_;
    QDateTime sendTime_;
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

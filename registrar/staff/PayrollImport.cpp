/*
 * Loads a pay sheet into the grid, checks it, stores one gongzi row per person and pay item under
 * a batch label, and prepares each person's SMS notice. The calls run in order: readSheet fills
 * grid_, check enables the save only when it finds no problem, save writes the batch and leaves
 * the notices in pending_, and sendTexts sends them without touching the session. textWentOut and
 * finishTexts then write the SMS ledger row at most once per save, using ledgerWritten_ and
 * sendTime_. PayrollReview lists the newest batch labels, loads the rows of one batch and deletes
 * exactly those rows.
 */
#include "registrar/staff/PayrollImport.h"

#include "common/db/MultiRowInsert.h"
#include "common/sheets/SheetReader.h"
#include "registrar/imports/framework/ImportText.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace oa {

namespace {

const QString kThreeBlanks = QStringLiteral("   ");

// Strips trailing spaces only, so a name with a leading blank still differs from the same name
// without one.
QString rtrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

}  // namespace

PayrollImport::PayrollImport(Session& s, Prompter& p, const Clock& clock) : ImportTab(s, p, clock, 8000) {}

ImportOutcome PayrollImport::readSheet(const Sheet& sheet, const QString& path)
{
    // Sheet row 2 is the header. Column 1 is free and read whatever its header says (often nothing); the
    // items end at the first empty header from column 2 on.
    int columns = 1;
    while (!sheet.cell(1, columns).trimmed().isEmpty()) ++columns;
    // Starts at the header row and grows while the next row has a name in column 2, so a sheet
    // with no names leaves last at 1 and zero people.
    int last = 1;   // 0-based sheet row of the last person
    while (last + 1 < sheet.rowCount() && !sheet.cell(last + 1, 1).isEmpty()) ++last;
    // The name header is tested after the scans; an empty B2 refuses the file before the grid is
    // touched.
    if (sheet.cell(1, 1).isEmpty())
        return refuseLoad(QStringLiteral("文件“%1”不是工资表：第二行是表头，第二列必须为  姓名").arg(QFileInfo(path).fileName()));
    grid_.setCell(last, columns, QString());
    obs_->gridChanged();
    // Rows 1 to last are copied with unchanged row and column indices, so column 0 keeps the free
    // first column and the pay items start at column 2, as people() and lastItemColumn() expect;
    // sheet row 0 is not copied.
    for (int r = 1; r <= last; ++r) {
        for (int c = 0; c < columns; ++c) grid_.setCell(r, c, sheet.cell(r, c));
        obs_->progressStep();
    }
    // The people are rows 2 to last: for example, last = 5 gives 4.
    return finishLoad(path, last - 1);
}

int PayrollImport::people() const
{
    // Starts below the header; the count stops at the first empty name even if more names follow
    // it.
    int r = 2;
    while (r < grid_.rowCount() && !grid_.cell(r, 1).isEmpty()) ++r;
    return r - 2;
}

int PayrollImport::lastItemColumn() const
{
    // Returns 1 when column 2 has no header, which makes every item loop (from 2 up to lastItem)
    // run zero times.
    int c = 2;
    while (c < grid_.columnCount() && !grid_.trimmed(1, c).isEmpty()) ++c;
    return c - 1;
}

std::optional<double> PayrollImport::payValue(const QString& cell)
{
    const ImportText::Score v = ImportText::toScore(cell);
    // A cell that converts without a value also gives nullopt, so such cells and non-numbers read
    // the same here.
    if (!v.ok || !v.value) return std::nullopt;
    return v.value;
}

bool PayrollImport::shownInText(const QString& cell)
{
    // For example, 0.4 rounds to 0 and is hidden, 0.6 rounds to 1 and is shown, and -0.7 rounds to
    // -1 and is shown; text that is not a number is hidden.
    const auto v = payValue(cell);
    // nearbyint rounds halves to even in the default rounding mode: 0.5 → 0, 2.5 → 2.
    return v && std::nearbyint(*v) != 0.0;
}

ImportOutcome PayrollImport::check()
{
    if (auto none = nothingToCheck()) return *none;
    ImportOutcome out;
    if (grid_.trimmed(1, 1) != QStringLiteral("姓名")) {
        out.message = QStringLiteral("第一行第2列必须为  姓名");
        showError(out.message);
        return out;
    }
    resetResults({QStringLiteral("结果")});
    const int rows = people();
    const int lastItem = lastItemColumn();
    int k = 0;
    // Each item name over 150 characters is one problem, reported with the 1-based column c + 1.
    for (int c = 2; c <= lastItem; ++c)
        if (grid_.cell(1, c).size() > 150) {
            ++k;
            addResult(QStringLiteral("第%1列，工资项目名称超过150个字符").arg(c + 1));
        }
    // The name is compared without trailing blanks, as SQL Server compares text, on every engine.
    QSet<QString> accounts;
    // The account names are read once into a set, so each sheet row costs a lookup rather than a
    // query.
    for (const QSqlRecord& r : s_.rows(QStringLiteral("select Tname from teachers")))
        accounts.insert(rtrimmed(fieldText(r.value(0))));
    // Each problem counts once: an unknown name and two non-numeric cells in one row make three.
    for (int n = 2; n < rows + 2; ++n) {
        const QString name = grid_.cell(n, 1);
        const bool known = accounts.contains(rtrimmed(name));
        if (!known) {
            ++k;
            addResult(QString::number(n) + QStringLiteral("行，") + kThreeBlanks + name.trimmed() + QStringLiteral(" 查无此人"));
        }
        // The amount column is a number: text the database would refuse is found here, not half-way through
        // the save.
        for (int c = 2; c <= lastItem; ++c) {
            const QString cell = grid_.cell(n, c);
            if (!ImportText::toScore(cell).ok) {
                ++k;
                addResult(QString::number(n) + QStringLiteral("行，【") + grid_.trimmed(1, c) + QStringLiteral("】") +
                          kThreeBlanks + cell.trimmed() + QStringLiteral(" 不是数字"));
            }
        }
        obs_->progressStep();
    }
    obs_->progressReset();
    out.rows = rows;
    out.problems = k;
    out.ok = k == 0;
    out.message = QStringLiteral("数据检查完毕,发现  ") + QString::number(k) + QStringLiteral("个数据有问题");
    showMessage(out.message);
    // Only a check that finds no problem enables save().
    if (k == 0) setSaveEnabled(true);
    return out;
}

QString PayrollImport::batchLabel(const QString& path, const QDateTime& payDate)
{
    return QStringLiteral("文件:") + QFileInfo(path).fileName() + ImportText::dateTimeText(payDate);
}

QString PayrollImport::composeText(int row, const QString& sender) const
{
    // The notice uses the cell's own text, not the converted number: header 基本工资 with cell
    // "3000.00" adds "基本工资:3000.00" and three blanks.
    QString text = grid_.cell(row, 1) + QStringLiteral("本次工资发放明细表：");
    const int lastItem = lastItemColumn();
    for (int q = 2; q <= lastItem; ++q) {
        const QString cell = grid_.cell(row, q);
        if (shownInText(cell)) text += grid_.cell(1, q) + QLatin1Char(':') + cell + kThreeBlanks;
    }
    return text + QStringLiteral(",请查收！【") + sender + QStringLiteral("】");
}

ImportOutcome PayrollImport::save(const SaveOptions& o)
{
    ImportOutcome out;
    // Cleared first, so a save that is refused, cancelled or fails leaves no notices from an
    // earlier save for sendTexts.
    pending_.clear();
    // Without a passed check the default outcome comes back: not ok and not cancelled.
    if (!saveEnabled_) return out;
    // Taken before any question, so the ledger row written later carries the moment the save
    // started.
    sendTime_ = s_.serverNow();
    // Reset so that the first text this save sends writes its own ledger row.
    ledgerWritten_ = false;
    if (o.texts) account_ = LoadSmsAccount(s_);
    if (!ask(QStringLiteral("你确定导入新数据吗吗？？？"))) {
        out.cancelled = true;
        return out;
    }
    const QString label = batchLabel(path_, o.payDate);
    // Labels over 250 characters are refused before the repeat check and before anything is
    // written.
    if (label.size() > 250) {
        out.message = QStringLiteral("文件名太长，请改短后再导入：") + QFileInfo(path_).fileName();
        showError(out.message);
        return out;
    }
    // A rerun after an interrupted or doubtful save would pay every member's items twice under one label.
    const int already = storedRows(label);
    if (already > 0 &&
        !confirmRepeat(QStringLiteral("这张工资表已经保存过：批次“%1”有 %2 条工资数据。").arg(label).arg(already), out))
        return out;
    // Phone numbers are looked up and notices composed before the write, so the member sees the
    // first notice while nothing is stored yet.
    const QList<PayText> texts = o.texts ? composeTexts(o.sender) : QList<PayText>();
    // Nothing is saved or sent until the member has seen what goes out.
    if (!texts.isEmpty() &&
        !ask(QStringLiteral("将给%1位员工发送工资短信，第一条是：\n\n").arg(texts.size()) + texts.first().text +
             QStringLiteral("\n\n确定保存并发送吗？"))) {
        out.cancelled = true;
        return out;
    }
    QString batchName;
    try {
        batchName = writeBatch(label, already, o.payDate);
    } catch (const DbError& e) {
        obs_->progressReset();
        out.message = QStringLiteral("保存失败，没有保存任何工资数据：") + e.message();
        showError(out.message);
        return out;
    }
    // Saved: a second press must not pay (or text) the same sheet again.
    setSaveEnabled(false);
    obs_->progressReset();
    resetResults({QStringLiteral("结果")});
    const int rows = people();
    // With texts, the result lines come later, one per text, from sendTexts' reports.
    if (!o.texts)
        for (int p = 2; p < rows + 2; ++p)
            addResult(grid_.cell(p, 0) + QStringLiteral("、") + grid_.cell(p, 1) + QStringLiteral(": 成功! "));
    pending_ = texts;
    out.ok = true;
    out.rows = rows;
    out.batch = batchName;
    out.message = QStringLiteral("数据已经成功导入到数据库");
    showMessage(out.message);
    return out;
}

int PayrollImport::storedRows(const QString& label)
{
    return s_.scalar(QStringLiteral("select count(*) from gongzi where label=:label"), {{QStringLiteral("label"), label}}).toInt();
}

QList<PayText> PayrollImport::composeTexts(const QString& sender)
{
    QList<PayText> texts;
    const int rows = people();
    // Trimming both sides matches names as check compared them; order by id makes next() return
    // the lowest-id account of that name.
    Statement phone(s_, QStringLiteral("SELECT *  FROM  Teachers WHERE rtrim(tname)=:tname order by id"));
    for (int p = 2; p < rows + 2; ++p) {
        const QString name = grid_.cell(p, 1);
        phone.bind(QStringLiteral("tname"), rtrimmed(name)).exec();
        // A name with no account gets an empty phone number; its notice is still composed.
        const QString mobile = phone.next() ? fieldText(phone.value(QStringLiteral("手机"))) : QString();
        // Releases the result before the statement is bound and run for the next person.
        phone.query().finish();
        texts << PayText{grid_.cell(p, 0), name, mobile, composeText(p, sender)};
    }
    return texts;
}

QString PayrollImport::writeBatch(const QString& label, int already, const QDateTime& payDate)
{
    // Every row of the batch in one transaction: a failure leaves no half batch behind, and no text goes out
    // for pay that was not stored.
    Transaction tx(s_);
    // Again under the lock: another desktop may have saved the same sheet since the question. A repeat the
    // person asked for gets a label of its own, so the review lists and deletes each batch on its own.
    s_.lockForTransaction(QStringLiteral("gongzi"));
    QString batchName = label;
    // A label already in use means one of two things. When nobody was asked about a repeat
    // (already == 0), another desktop saved it after the question, and the save stops. Otherwise
    // the pay date-time moves on by k = 1, 2, … seconds until batchLabel gives a label with no
    // rows.
    for (int k = 1; storedRows(batchName) > 0; ++k) {
        if (already == 0) throw DbError(QStringLiteral("另一台电脑刚刚保存了同一张工资表（批次“%1”）。").arg(label));
        batchName = batchLabel(path_, payDate.addSecs(k));
    }
    // Many rows per round trip: a school's payroll is tens of thousands of rows.
    MultiRowInsert insert(s_, QStringLiteral("insert into dbo.gongzi (datetime, Tname, xiangmu, gongzi,label) values (:datetime,:Tname, :xiangmu, :gongzi, :label)"));
    QList<Params> batch;
    // The stored date is midnight of the pay day; the chosen time of day appears only in the
    // label.
    const QVariant day = s_.dateTimeValue(payDate.date().startOfDay());
    const int rows = people();
    const int lastItem = lastItemColumn();
    for (int p = 2; p < rows + 2; ++p) {
        // There is one row per person and item, empty cells included with a NULL amount: 3 people
        // and 10 items make 30 rows.
        for (int q = 2; q <= lastItem; ++q) {
            const QString cell = grid_.cell(p, q);
            const ImportText::Score v = ImportText::toScore(cell);
            // A cell that does not convert throws before any row reaches the database, and the
            // transaction is never committed.
            if (!v.ok)
                throw DbError(QString::number(p) + QStringLiteral("行，【") + grid_.trimmed(1, q) + QStringLiteral("】") +
                              kThreeBlanks + cell.trimmed() + QStringLiteral(" 不是数字"));
            // The name is stored without trailing blanks, as it was matched; the item name is the
            // header cell exactly as read.
            batch << Params{{QStringLiteral("datetime"), day},
                            {QStringLiteral("Tname"), rtrimmed(grid_.cell(p, 1))},
                            {QStringLiteral("xiangmu"), grid_.cell(1, q)},
                            {QStringLiteral("gongzi"), v.value ? QVariant(*v.value) : QVariant(QMetaType(QMetaType::Double))},
                            {QStringLiteral("label"), batchName}};
        }
        obs_->progressStep();
    }
    // MultiRowInsert sends the rows in as few statements as the engine takes.
    if (!batch.isEmpty()) insert.exec(batch);
    tx.commit();
    return batchName;
}

PayTextTally PayrollImport::sendTexts(SmsGateway& gateway, const SmsAccount& account, const QList<PayText>& texts,
                                      const std::function<void(int, const QString&, bool)>& report,
                                      const std::atomic<bool>* cancel)
{
    PayTextTally tally;
    for (int i = 0; i < texts.size(); ++i) {
        // Cancel is checked before each text; the texts left after a cancel count in none of sent,
        // failed or notSent.
        if (cancel && *cancel) break;
        const PayText& t = texts[i];
        try {
            const QString answer = SendSms(gateway, account, t.phone, t.text);
            ++tally.sent;
            report(i, resultLine(t, answer), true);
        } catch (const SmsError& e) {
            ++tally.failed;
            report(i, resultLine(t, QStringLiteral("发送失败：") + e.message()), false);
            // A refused number or an error answer counts only as that text's failure.
            if (!e.transport()) continue;
            tally.stopped = true;
            tally.stopReason = e.message();
            for (int j = i; j < texts.size(); ++j) tally.notSent << texts[j].name;
            // The failing text was already counted in failed and is also first in notSent, hence
            // the minus one. For example, with 10 texts, 2 earlier failures and the gateway
            // unreachable at index 5: failed is 3, notSent names indices 5 to 9, failed becomes 5
            // + 3 − 1 = 7, and sent is 3.
            tally.failed = int(tally.notSent.size()) + tally.failed - 1;
            break;
        }
    }
    return tally;
}

QString PayrollImport::tallyLine(const PayTextTally& tally)
{
    if (!tally.stopped)
        return QStringLiteral("短信发送完毕：成功 %1 条，失败 %2 条").arg(tally.sent).arg(tally.failed);
    return QStringLiteral("短信网关连接失败，发送已停止（%1）：已发出 %2 条，以下 %3 人没有收到短信：%4")
        .arg(tally.stopReason)
        .arg(tally.sent)
        .arg(tally.notSent.size())
        .arg(tally.notSent.join(QStringLiteral("、")));
}

void PayrollImport::textWentOut(const QString& sender, const QString& serverAddress)
{
    // Reset only by save(), so neither finishTexts nor a later text adds a second row for the same
    // save.
    if (ledgerWritten_) return;
    RecordSmsSend(s_, sender, QString::fromUtf8(kSmsOriginPayroll), sendTime_, serverAddress);
    ledgerWritten_ = true;
}

void PayrollImport::finishTexts(const PayTextTally& tally, const QString& sender, const QString& serverAddress)
{
    // One ledger row per save, and only when something went out.
    if (tally.sent > 0) textWentOut(sender, serverAddress);
    const QString line = tallyLine(tally);
    addResult(line);
    if (tally.stopped) showError(line);
    else showMessage(line);
    // Cleared so that the same notices cannot be sent a second time.
    pending_.clear();
}

// ---- review ----

QStringList PayrollReview::refreshBatches()
{
    batches_.clear();
    // Groups rows by label and orders by the mean id, so batches with higher ids come first;
    // reading stops at kBatches labels.
    Statement st = s_.exec(QStringLiteral("SELECT avg(id) as xuhao,label FROM gongzi  group by label    order by    xuhao desc"));
    while (batches_.size() < kBatches && st.next()) batches_ << fieldText(st.value(1));
    return batches_;
}

void PayrollReview::choose(const QString& label)
{
    // Choosing the batch that is already open keeps its rows; any other label closes the view
    // until the next find.
    if (open_ && label == shown_) return;
    open_ = false;
    shown_.clear();
    rows_.clear();
}

bool PayrollReview::find(const QString& label)
{
    // find never opens an empty label, so this always closes the view; a refused find leaves
    // nothing open.
    choose(QString());
    if (label.isEmpty()) {
        p_.error(QStringLiteral("还没选择导入的工资，请先选择"));
        return false;
    }
    rows_ = s_.rows(QStringLiteral("SELECT * FROM gongzi  where label=:label order by id"), {{QStringLiteral("label"), label}});
    open_ = true;
    shown_ = label;
    return true;
}

bool PayrollReview::deleteShown()
{
    if (!open_) {
        p_.error(QStringLiteral("请先查询数据！"));
        return false;
    }
    if (!p_.question(QStringLiteral("提示"), QStringLiteral("你确定删除数据吗吗？？？"))) return false;
    {
        Transaction tx(s_);
        Statement del(s_, QStringLiteral("delete from gongzi where id=:id"));
        // Deletes by the ids that find loaded, not by label: rows stored under the label since
        // then remain.
        for (const QSqlRecord& r : rows_) del.bind(QStringLiteral("id"), r.value(QStringLiteral("id"))).exec();
        tx.commit();
    }
    // The batch is read again after the transaction's scope ends, so the grid shows what is left
    // under the label.
    find(shown_);
    return true;
}

QList<QPair<QString, QString>> PayrollReview::gridColumns()
{
    // Pairs of gongzi field name and grid caption.
    return {{QStringLiteral("datetime"), QStringLiteral("日期")},
            {QStringLiteral("Tname"), QStringLiteral("姓名")},
            {QStringLiteral("xiangmu"), QStringLiteral("工资项目")},
            {QStringLiteral("gongzi"), QStringLiteral("金额")}};
}

}  // namespace oa

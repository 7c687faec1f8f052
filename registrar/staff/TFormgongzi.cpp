/*
 * Builds the payroll window. The first tab previews an Excel pay sheet through PayrollImport and
 * saves it for a chosen date, optionally followed by text messages. The second tab lists and
 * deletes saved batches through PayrollReview. Messages go out on a worker thread created in
 * startTexts, each result is posted back to the GUI thread, and textsDone joins the thread,
 * records the tally and unlocks the window. sending_, sendingGuard_ and cancel_ carry the state of
 * that run, and the destructor cancels and waits for a send still in progress.
 */
#include "registrar/staff/TFormgongzi.h"

#include "common/config/VarSet.h"
#include "common/db/ConnectionSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>

namespace oa {

TFormgongzi::TFormgongzi(Session& s, Prompter& p, const Clock& clock, QString sender, QString serverAddress,
                         QWidget* parent)
    : ImportWindow(p, QStringLiteral("TFormgongzi"), parent), sender_(std::move(sender)),
      serverAddress_(std::move(serverAddress)), svc_(std::make_unique<PayrollImport>(s, p, clock)), review_(s, p),
      gateway_(SmsGateway::fromSettings(ConnectionSettings::effectivePath()))
{
    setWindowTitle(QStringLiteral("工资导入"));
    buildImportTab(clock);
    buildReviewTab();
    // The first entry is the import page's panel, the same widget startTexts disables during a
    // send.
    finishLayout({panel_, TabSheet2});
    ProgressBar1->setMaximum(100);
    link_ = std::make_unique<ImportLink>(*svc_, ProgressBar1, MemoResult, ButtonSave, StringGridshow);

    // A double click on the result list shows all of it in a message box, to read or copy long lists.
    MemoResult->viewport()->installEventFilter(this);
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(ComboBoxLabel, &QComboBox::currentTextChanged, this, [this] { ComboBoxLabelChange(); });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormgongzi::buildImportTab(const Clock& clock)
{
    TabSheet1 = new QWidget;
    ImportPage page = importPage(TabSheet1, *svc_,
                                 {QStringLiteral("1、浏览查看EXCEL文件"), QStringLiteral("2、查看左表，确保正确"),
                                  QStringLiteral("3、左表不能有空行，空列"), QStringLiteral("4、保存到你要的工资月")},
                                 QStringLiteral("工资表模板"), 280);
    StringGridshow = page.grid();
    Label6 = page.help();
    panel_ = page.panel();
    Button4 = page.addButton(QStringLiteral("浏览Excel文件"), QStringLiteral("Button4"));
    Button1 = page.addButton(QStringLiteral("文件内容检查"), QStringLiteral("Button1"));
    ButtonSave = page.addButton(QStringLiteral("到存到以下日期"), QStringLiteral("ButtonSave"));
    ButtonSave->setEnabled(false);
    // The save date starts at the clock's current time.
    DateTimePicker1 = page.addField(new QDateTimeEdit(clock.now()), QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-M-d H:mm:ss"));
    DateTimePicker1->setCalendarPopup(true);
    CheckBoxSms = page.addCheck(QStringLiteral("同时发送到手机"), QStringLiteral("CheckBoxSms"));
    // Hidden until FormShow finds the SMS module switched on.
    CheckBoxSms->setVisible(false);
    finishImportPage(page);
    MemoResult = page.results();
    PageControl1->addTab(TabSheet1, QStringLiteral("工资导入"));
}

void TFormgongzi::buildReviewTab()
{
    reviewModel = new RecordTableModel(PayrollReview::gridColumns(), this);
    ReviewPage page = reviewPage(reviewModel, QStringLiteral("DBGridShow"));
    TabSheet2 = page.page();
    DBGridShow = page.grid();
    ComboBoxLabel = page.addSelector(QStringLiteral("导入的工资："), QStringLiteral("ComboBoxLabel"));
    ComboBoxLabel->setMinimumWidth(320);
    Button2 = page.addButton(QStringLiteral("查找"), QStringLiteral("Button2"));
    Button3 = page.addButton(QStringLiteral("删除本次导入工资"), QStringLiteral("Button3"));
    page.addStretch();
    PageControl1->addTab(TabSheet2, QStringLiteral("导入工资查看"));
}

TFormgongzi::~TFormgongzi()
{
    // A send that is still running is told to stop and is joined before the thread object is
    // deleted.
    if (worker_) {
        cancel_ = true;
        worker_->wait();
        delete worker_;
    }
}

void TFormgongzi::FormShow()
{
    // The SMS control is offered only while the school uses the SMS module.
    CheckBoxSms->setVisible(VarSet::moduleOn(svc_->session(), kSmsModule));
}

void TFormgongzi::Button4Click()
{
    run([this] { svc_->browse(); });
}

void TFormgongzi::Button1Click()
{
    run([this] { svc_->check(); });
}

void TFormgongzi::ButtonSaveClick()
{
    // While texts are going out, a second save is ignored.
    if (sending_) return;
    bool texts = false;
    run([this, &texts] {
        // A hidden box never counts as checked, so no texts go out when the module is off.
        const bool withTexts = !CheckBoxSms->isHidden() && CheckBoxSms->isChecked();
        const ImportOutcome out = svc_->save({DateTimePicker1->dateTime(), sender_, withTexts});
        // texts stays false if the step throws; it becomes true only for a successful save with
        // texts both requested and queued.
        texts = out.ok && withTexts && !svc_->pendingTexts().isEmpty();
    });
    // Started outside the run step so the send outlives it; its own guard and disabled controls
    // hold until textsDone.
    if (texts) startTexts();
}

void TFormgongzi::startTexts()
{
    sending_ = true;
    // Held until textsDone resets it, keeping the import guard taken for the whole send.
    sendingGuard_ = std::make_unique<ImportRunGuard>();
    panel_->setEnabled(false);
    PageControl1->tabBar()->setEnabled(false);
    const QList<PayText> texts = svc_->pendingTexts();
    const SmsAccount account = svc_->smsAccount();
    const SmsGateway gateway = gateway_;
    // One progress step per text, e.g. 40 texts give a maximum of 40.
    ProgressBar1->setMaximum(int(texts.size()));
    ProgressBar1->setValue(0);
    cancel_ = false;
    worker_ = QThread::create([this, texts, account, gateway] {
        SmsGateway g = gateway;   // one request object for the whole save, living on this thread
        const PayTextTally tally = PayrollImport::sendTexts(
            g, account, texts,
            [this](int, const QString& line, bool sent) {
                // Widgets may be touched only from the GUI thread, so each result is queued to
                // this object instead of being applied on the worker.
                QMetaObject::invokeMethod(this, [this, line, sent] {
                    if (sent) recordFirstText();
                    MemoResult->addLine(line);
                    ProgressBar1->setValue(ProgressBar1->value() + 1);
                }, Qt::QueuedConnection);
            },
            &cancel_);
        // Posted last, after sendTexts returns, so textsDone runs after every queued result line.
        QMetaObject::invokeMethod(this, [this, tally] { textsDone(tally); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void TFormgongzi::recordFirstText()
{
    try {
        // Called for every sent text; textWentOut receives the sender and the server address.
        svc_->textWentOut(sender_, serverAddress_);
    } catch (const DbError&) {
        // finishTexts writes the row and reports the error if it still cannot.
    }
}

void TFormgongzi::textsDone(PayTextTally tally)
{
    if (worker_) {
        // textsDone is posted as the worker's last act, so this wait only lets the thread finish
        // before it is deleted.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    sendingGuard_.reset();
    try {
        svc_->finishTexts(tally, sender_, serverAddress_);
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // Restores the 100-step scale the bar uses outside a send.
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    panel_->setEnabled(true);
    PageControl1->tabBar()->setEnabled(true);
    sending_ = false;
    // Reports the numbers of sent and failed texts to any listener.
    emit textsFinished(tally.sent, tally.failed);
}

void TFormgongzi::PageControl1Change()
{
    try {
        const QString current = ComboBoxLabel->currentText();
        // Blocks currentTextChanged while the list is rebuilt, including the final selection, so
        // ComboBoxLabelChange does not run for it.
        const QSignalBlocker block(ComboBoxLabel);
        ComboBoxLabel->clear();
        ComboBoxLabel->addItems(review_.refreshBatches());
        ComboBoxLabel->setCurrentIndex(ComboBoxLabel->findText(current));
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormgongzi::ComboBoxLabelChange()
{
    review_.choose(ComboBoxLabel->currentText());
    // After choose, a review that is not open clears the grid instead of leaving the previous
    // batch's rows.
    if (!review_.isOpen()) reviewModel->clear();
}

void TFormgongzi::showBatch() { reviewModel->setRows(review_.rows()); }

void TFormgongzi::Button2Click()
{
    run([this] {
        review_.find(ComboBoxLabel->currentText());
        showBatch();
    });
}

void TFormgongzi::Button3Click()
{
    run([this] {
        // The batch is redrawn only when deleteShown returns true.
        if (review_.deleteShown()) showBatch();
    });
}

bool TFormgongzi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoResult->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        p_.show(MemoResult->lines().join(QLatin1Char('\n')));
        // Returning true consumes the double click; every other event gets the base handling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace oa

#pragma once
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/staff/PayrollImport.h"

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QThread;

namespace oa {

// "工资导入": loads a month's pay sheet, checks it, saves it under the chosen pay date and optionally texts
// every member their own pay lines. The texts go out on a worker thread after the save, so the window stays
// responsive; the second tab reviews and deletes earlier batches.
class TFormgongzi : public ImportWindow {
    Q_OBJECT
public:
    // sender: the logged-in member's display name; serverAddress: the database server, for the SMS ledger.
    TFormgongzi(Session& s, Prompter& p, const Clock& clock, QString sender, QString serverAddress,
                QWidget* parent = nullptr);
    ~TFormgongzi() override;

    PayrollImport& service() { return *svc_; }
    PayrollReview& review() { return review_; }
    bool busy() const override { return ImportWindow::busy() || sending_; }
    bool sending() const { return sending_; }
    // The gateway the texts go to; from the settings file unless a test sets another.
    void setGateway(const SmsGateway& g) { gateway_ = g; }

    void FormShow();
    void Button4Click();
    void Button1Click();
    void ButtonSaveClick();
    void Button2Click();
    void Button3Click();
    void PageControl1Change();
    void ComboBoxLabelChange();

signals:
    void textsFinished(int sent, int failed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's controls; tests find them by object name.
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    ImportGridView* StringGridshow;
    QLabel* Label6;
    QPushButton* Button4;
    QPushButton* Button1;
    QPushButton* ButtonSave;
    QDateTimeEdit* DateTimePicker1;
    QCheckBox* CheckBoxSms;          // "同时发送到手机"
    ResultList* MemoResult;
    QComboBox* ComboBoxLabel;
    QPushButton* Button2;
    QPushButton* Button3;
    QTableView* DBGridShow;
    RecordTableModel* reviewModel;

    void buildImportTab(const Clock& clock);
    void buildReviewTab();
    void startTexts();
    void textsDone(PayTextTally tally);
    void recordFirstText();
    void showBatch();

    QString sender_;
    QString serverAddress_;
    std::unique_ptr<PayrollImport> svc_;
    PayrollReview review_;
    std::unique_ptr<ImportLink> link_;
    SmsGateway gateway_;
    QWidget* panel_ = nullptr;
    QThread* worker_ = nullptr;
    std::unique_ptr<ImportRunGuard> sendingGuard_;
    std::atomic<bool> cancel_{false};
    bool sending_ = false;
};

}  // namespace oa

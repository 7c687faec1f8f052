#pragma once
#include "registrar/imports/NumberReconciliation.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLayout;
class QPushButton;
class QTableView;

namespace oa {

// One list of the reconciliation window: the roster columns under their captions; the 学籍号 column can be
// edited by hand, and an edit is written at once.
class ReconciliationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Writer = std::function<bool(int row, const QString& number)>;
    ReconciliationModel(NumberReconciliation::Side& side, Writer writer, QObject* parent = nullptr);
    void refresh();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    int numberColumn() const;

private:
    NumberReconciliation::Side& side_;
    Writer writer_;
    QList<QPair<QString, QString>> columns_;
};

// "学籍号核对": two roster lists side by side, each by its own school year and grade.
class TFTongBianHaoHeDui : public QWidget {
    Q_OBJECT
public:
    TFTongBianHaoHeDui(Session& s, Prompter& p, QWidget* parent = nullptr);
    NumberReconciliation& service() { return svc_; }

    void FormShow();
    void ButtonQueryClick();
    void ButtonNamesakesClick();
    void ButtonCopyClick();
    void ButtonCheckClick();
    void ButtonBlanksClick();
    void ButtonDuplicatesClick();
    void ButtonClearRightClick();
    void ButtonPushScoresClick();

private:
    // The window's controls; tests find them by object name.
    QComboBox* cbxYearsLeft;
    QComboBox* cbxGradeLeft;
    QComboBox* cbxYearsRight;
    QComboBox* cbxGradeRight;
    QLabel* LabelCountLeft;
    QLabel* LabelCountRight;
    QTableView* DBGridLeft;
    QTableView* DBGridRight;
    ReconciliationModel* modelLeft;
    ReconciliationModel* modelRight;
    QPushButton* ButtonQuery;          // 查询学生
    QPushButton* ButtonNamesakes;      // 查询同名学生
    QPushButton* ButtonCopy;           // 【学籍号】---->右边
    QPushButton* ButtonCheck;          // 按左边核对【学籍号】
    QPushButton* ButtonBlanks;         // 显示 空白【学籍号】
    QPushButton* ButtonDuplicates;     // 显示重复【学籍号】
    QPushButton* ButtonClearRight;     // 清空右边学籍号
    QPushButton* ButtonPushScores;     // 已经录入成绩记录中

    QLayout* buildButtons();
    QLayout* buildLists();
    QWidget* buildSide(const QString& title, const QString& suffix, ReconciliationModel* model);
    void connectButtons();
    // Takes the four lists' choices, runs the step and shows both lists; a database error is shown.
    void step(const std::function<void()>& f);
    void showLists();
    Session& s_;
    Prompter& p_;
    NumberReconciliation svc_;
};

}  // namespace oa

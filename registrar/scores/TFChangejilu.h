#pragma once
#include "registrar/scores/ChangeLog.h"

#include <QAbstractTableModel>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace oa {

// The log rows, read-only; suspect rows are painted yellow.
class ChangeLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ChangeLogModel(ChangeLog& log, QObject* parent = nullptr) : QAbstractTableModel(parent), log_(log) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(log_.rows().size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 9; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ChangeLog& log_;
};

// "成绩修改记录": the score change log of the current school year.
class TFChangejilu : public QWidget {
    Q_OBJECT
public:
    TFChangejilu(Session& s, Prompter& p, const ScoreDesk& desk, QWidget* parent = nullptr);
    ChangeLog& service() { return log_; }
    ChangeLogModel* model() const { return model_; }
    ChangeLogFilter filter() const;

    QComboBox* cbxYears;      // disabled: always the current year
    QComboBox* cbxTestName;
    QComboBox* cbxSubject;
    QLineEdit* EditTeacher;
    QLineEdit* EditStudent;
    QPushButton* ButtonQuery;   // 查   询
    QPushButton* ButtonExport;  // 导   出
    QPushButton* ButtonExit;    // 退   出
    QPushButton* ButtonClear;   // 清除记录
    QTableView* DBGrid1;

    void FormShow();
    void ButtonQueryClick();
    void ButtonExportClick();
    void ButtonClearClick();

private:
    Prompter& p_;
    ScoreDesk desk_;
    ChangeLog log_;
    ChangeLogModel* model_;
};

}  // namespace oa

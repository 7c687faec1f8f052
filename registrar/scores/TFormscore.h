#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/scores/ScoreRecords.h"

#include <QAbstractTableModel>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace oa {

// Stored score rows under the record windows' captions. The score, 班别, 学号, 姓名, 性别, 是否计分 and 学籍号
// are typed into; the exam, subject and 录入者 are not.
class ScoreRecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TestName, Subject, Class, Number, Uname, Sex, Score, Jifen, Tongyibianhao, Upname };
    ScoreRecordsModel(ScoreRecords& records, int columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), r_(records), columns_(columns) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(r_.rowCount()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columns_ - 1)); }

    // The stored column a grid column edits; empty for a column that is not typed into (and for the score).
    static QString fieldOf(int column);

signals:
    void scoreTyped(int row, const QString& text);
    void fieldTyped(int row, const QString& field, const QString& text);

private:
    ScoreRecords& r_;
    int columns_;
};

// The record windows' grid: score keys only in the score column, and each edit posted through the service as
// it is typed (a database failure shown, the row shown as stored either way).
void editRecordsIn(QTableView* grid, ScoreRecordsModel* model, ScoreRecords& records, Prompter& p);

// "成绩管理": stored scores found with partial filters, and removed by result set.
class TFormscore : public SelectorGridPanel {
    Q_OBJECT
public:
    TFormscore(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent = nullptr);
    ScoreRecords& service() { return records_; }
    ScoreRecordsModel* model() const { return model_; }
    ScoreRecordFilter filter() const;

    void FormShow();
    void ButtonFindClick();
    void ButtonClearClick();
    void ButtonDeleteClick();

private:
    void addControls();
    void showCount();
    Prompter& p_;
    ScoreRecords records_;
    ScoreRecordsModel* model_;

    QComboBox* cbxYears;
    QComboBox* cbxGrade;
    QComboBox* cbxClass;
    QComboBox* cbxTestName;
    QComboBox* cbxSubject;
    QLineEdit* EditName;
    QLabel* LabelCount;         // 成绩记录
};

}  // namespace oa

#pragma once
#include "registrar/scores/RoomEntry.h"
#include "registrar/scores/ScoreEntryPanel.h"

#include <QAbstractTableModel>

class QComboBox;
class QLabel;

namespace oa {

// The room grid: ID and 班别 (hidden), 学号, 姓名, 座位号 and the chosen subject's score, the only editable
// column; five empty rows follow the records.
class RoomScoreModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Class, Number, Uname, Seat, Score };
    explicit RoomScoreModel(RoomEntry& entry, QObject* parent = nullptr) : QAbstractTableModel(parent), e_(entry) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();
    // The cell shows the row's stored score again, or nothing.
    void showStored(int row);
    void clearCell(int row);

signals:
    void scoreTyped(int row, const QString& text);

private:
    RoomEntry& e_;
    QStringList cells_;
};

// "分试室号录入": score entry by exam room.
class TFShiShiAddMark : public ScoreEntryPanel {
    Q_OBJECT
public:
    TFShiShiAddMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent = nullptr);
    RoomEntry& service() { return entry_; }
    RoomScoreModel* model() const { return model_; }

    void FormShow();
    void ButtonStartClick();
    void ListChange();

private:
    void cellTyped(int row, const QString& text);
    Prompter& p_;
    RoomEntry entry_;
    RoomScoreModel* model_;

    QComboBox* cbxYears;
    QComboBox* cbxTestName;
    QComboBox* cbxGrade;
    QComboBox* cbxShiShiHao;
    QComboBox* cbxSubject;
    QLabel* LabelTotal;          // 总人数
};

}  // namespace oa

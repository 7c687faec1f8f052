/*
 * Declares the change-log window and its table model. The model reads straight from the window's
 * ChangeLog and holds no rows of its own.
 */
#pragma once
#include "common/ui/SelectorGridPanel.h"
#include "registrar/scores/ChangeLog.h"

#include <QAbstractTableModel>

class QComboBox;
class QLineEdit;

namespace oa {

// The log rows, read-only; suspect rows are painted yellow.
class ChangeLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Holds a reference only, so the ChangeLog must outlive the model.
    explicit ChangeLogModel(ChangeLog& log, QObject* parent = nullptr) : QAbstractTableModel(parent), log_(log) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(log_.rows().size()); }
    // The column count is fixed at nine, whatever the titles list holds.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 9; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // An empty reset: the data lives in the log, so the reset alone makes views read it again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ChangeLog& log_;
};

// "成绩修改记录": the score change log of the current school year.
class TFChangejilu : public SelectorGridPanel {
    Q_OBJECT
public:
    TFChangejilu(Session& s, Prompter& p, const ScoreDesk& desk, QWidget* parent = nullptr);
    ChangeLog& service() { return log_; }
    ChangeLogModel* model() const { return model_; }
    ChangeLogFilter filter() const;

    void FormShow();
    void ButtonQueryClick();
    void ButtonExportClick();
    void ButtonClearClick();

private:
    void addControls();
    void keepChangeInView();
    Prompter& p_;
    ScoreDesk desk_;
    ChangeLog log_;
    ChangeLogModel* model_;

    QComboBox* cbxYears;      // disabled: always the current year
    QComboBox* cbxTestName;
    QComboBox* cbxSubject;
    QLineEdit* EditTeacher;
    QLineEdit* EditStudent;
};

}  // namespace oa

#pragma once
#include "registrar/scores/ScoreEntry.h"
#include "registrar/scores/ScoreEntryPanel.h"

#include <QAbstractTableModel>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace oa {

// The open class list: jifen, 学号, 姓名, 分数 (the only editable column), an empty column, 录入员. Each row is
// painted by its score and flag.
class ClassScoreModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ClassScoreModel(ScoreEntry& entry, QObject* parent = nullptr) : QAbstractTableModel(parent), e_(entry) {}
    enum Column { Jifen, Number, Uname, Score, Blank, Upname };
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();
    void rowChanged(int row);
    // The row colour: score above 0, above 100, then not counted, a later rule over an earlier one.
    static QColor rowColour(const ClassScoreRow& r);

signals:
    void scoreTyped(int row, const QString& text);

private:
    ScoreEntry& e_;
};

// "按班别录入": score entry by class.
class TFaddMark : public ScoreEntryPanel {
    Q_OBJECT
public:
    TFaddMark(Session& s, Prompter& p, const Clock& clock, const ScoreDesk& desk, QWidget* parent = nullptr);
    ScoreEntry& service() { return entry_; }
    ClassScoreModel* model() const { return model_; }

    void FormShow();
    void ButtonStartClick();
    void ButtonOrderInputClick();
    void ButtonOrderNumberClick();
    void ButtonImportClick();
    void EditNumberEnter();     // Enter in 学号
    bool EditNumberExit();      // leaving 学号: true when the student was found
    void EditScoreEnter();      // Enter in 分数
    void ListChange();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void addControls();
    void addLegend();
    void connectControls();
    void openList(ScoreEntry::Order order);
    void focus(EntryOutcome::Focus f);
    void showCounters();
    void gridScoreTyped(int row, const QString& text);
    template <typename F> void guarded(F&& step);

    Prompter& p_;
    ScoreEntry entry_;
    ClassScoreModel* model_;
    QString lookedUp_;       // the 学号 last looked up

    QComboBox* cbxYears;
    QComboBox* cbxTestName;
    QComboBox* cbxGrade;
    QComboBox* cbxClass;
    QComboBox* cbxSubject;
    QLineEdit* EditNumber;
    QLineEdit* EditScore;
    QLabel* LabelTemplate;          // "模板"
    QPushButton* ButtonOrderInput;  // 按输入先后排序
    QPushButton* ButtonOrderNumber; // 按班中学号排序
    QCheckBox* CheckBoxEnterNext;   // 按回车键跳下一个记录
    QPushButton* ButtonStart;       // 开始录入
    QPushButton* ButtonImport;      // 导入EXCEL表成绩
    QLabel* LabelTotal;
    QLabel* LabelCounted;
    QLabel* LabelEntered;
};

}  // namespace oa

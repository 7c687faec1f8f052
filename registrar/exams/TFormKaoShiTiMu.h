#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSqlRecord>

class QLabel;

namespace oa {

class RowsModel;

// "试卷题目": the questions of one paper, read-only, with the picture of the chosen question.
class TFormKaoShiTiMu : public QDialog {
    Q_OBJECT
public:
    // questions: QID, 章次, 节次, 题目, A选项, B选项, C选项, D选项, 题型, 答案, 分数, 有图, 图片.
    TFormKaoShiTiMu(const QString& title, const QList<QSqlRecord>& questions, QWidget* parent = nullptr);

    RowsModel* model() const { return model_; }
    // Shows the picture of a question row; false when it has none or it cannot be shown.
    bool showPicture(int row);

private:
    RowsModel* model_;
    QList<QByteArray> pictures_;
    QLabel* Image1;
};

}  // namespace oa

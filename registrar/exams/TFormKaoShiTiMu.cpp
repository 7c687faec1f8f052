/*
 * A read-only dialog that lists the questions of one paper beside a picture pane. The constructor
 * copies the question records into a RowsModel and keeps each record's picture bytes in pictures_,
 * in the same order as the grid rows. Moving the grid's current row calls showPicture with that
 * row index.
 */
#include "registrar/exams/TFormKaoShiTiMu.h"

#include "common/ui/GridColumns.h"
#include "registrar/exams/RowsModel.h"

#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

TFormKaoShiTiMu::TFormKaoShiTiMu(const QString& title, const QList<QSqlRecord>& questions, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormKaoShiTiMu"));
    setWindowTitle(QStringLiteral("试卷题目"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("LabelTitle"));
    model_ = new RowsModel({QStringLiteral("章次"), QStringLiteral("节次"), QStringLiteral("题目"), QStringLiteral("A选项"),
                            QStringLiteral("B选项"), QStringLiteral("C选项"), QStringLiteral("D选项"), QStringLiteral("题型"),
                            QStringLiteral("答案"), QStringLiteral("分数"), QStringLiteral("有图")},
                           this);
    QList<QVariantList> rows;
    for (const QSqlRecord& r : questions) {
        QVariantList row;
        // Fields 1 to 11 become the eleven columns, skipping field 0. Field 12, the picture bytes,
        // is kept aside at the same index as its row.
        for (int c = 1; c <= 11; ++c) row << r.value(c);
        rows << row;
        pictures_ << r.value(12).toByteArray();
    }
    model_->setRows(rows);
    // A long question is cut to its column; its tooltip shows it whole.
    QTableView* grid = readOnlyGrid(model_, QStringLiteral("DBGrid1"), this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(240, 180);
    Image1->setAlignment(Qt::AlignCenter);
    auto* h = new QHBoxLayout;
    // The grid gets three parts of the width to the picture's one.
    h->addWidget(grid, 3);
    h->addWidget(Image1, 1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(heading);
    v->addLayout(h, 1);
    resize(900, 520);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showPicture(current.row()); });
}

bool TFormKaoShiTiMu::showPicture(int row)
{
    // Cleared first, so a row without a picture never shows the previous one.
    Image1->clear();
    if (row < 0 || row >= pictures_.size() || pictures_[row].isEmpty()) return false;
    QImage img;
    if (!img.loadFromData(pictures_[row])) {
        Image1->setText(QStringLiteral("图片不能显示"));
        return false;
    }
    // Scaled to the label's current size with its aspect ratio kept. The picture is fitted when
    // shown, not again when the label later resizes.
    Image1->setPixmap(QPixmap::fromImage(img.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

}  // namespace oa

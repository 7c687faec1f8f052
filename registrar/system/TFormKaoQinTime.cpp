/*
 * Shows the attendance-time table kaoqinvar as an editable grid under a fixed help panel. The
 * constructor opens an EditableTableModel keyed on id and attaches it to the grid and to the
 * DbNavigator. It then reduces the view to the columns listed by columns(), in that order. Session
 * and Prompter are used only during construction. If the table cannot be opened, the grid is left
 * without a model.
 */
#include "registrar/system/TFormKaoQinTime.h"

#include "common/db/Session.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/system/DbNavigator.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

const QList<QPair<QString, int>>& TFormKaoQinTime::columns()
{
    // Built on first call; each pair is a database column name and its base width in pixels.
    static const QList<QPair<QString, int>> cols{
        {QStringLiteral("组名"), 120},          {QStringLiteral("早上迟到"), 70},         {QStringLiteral("早上早退"), 68},
        {QStringLiteral("下午迟到"), 69},       {QStringLiteral("下午早退"), 70},         {QStringLiteral("晚上迟到"), 70},
        {QStringLiteral("晚上早退"), 74},       {QStringLiteral("上午上班打卡截止"), 130}, {QStringLiteral("上午下班打卡截止"), 130},
        {QStringLiteral("下午上班打卡开始"), 138}, {QStringLiteral("下午下班打卡截止"), 138}, {QStringLiteral("晚上上班打卡开始"), 138},
        {QStringLiteral("晚上下班打卡开始"), 138}};
    return cols;
}

TFormKaoQinTime::TFormKaoQinTime(Session& s, Prompter& p, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("考勤时间设置"));
    PanelHelp = new QWidget(this);
    PanelHelp->setObjectName(QStringLiteral("PanelHelp"));
    QPalette pal = PanelHelp->palette();
    pal.setColor(QPalette::Window, QColor(194, 196, 218));   // 14337218, blue-green-red
    PanelHelp->setPalette(pal);
    PanelHelp->setAutoFillBackground(true);
    auto* vh = new QVBoxLayout(PanelHelp);
    for (const char* line : {"设置说明：", "1、先设一个“默认组”，默认组就是大多数老师上下班签到的设置。", "2、再设置其他组别。",
                             "3、设置好其他组别之后，用kaoqin用户登录OA，然后在用户分组里面分组。默认组不用分。",
                             "4、分组名必须是这里设置的组名之一。", "5、一个人只能属于一个分组。"})
        vh->addWidget(new QLabel(QString::fromUtf8(line), PanelHelp));

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Navigator = new DbNavigator(Grid, p, this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(PanelHelp);
    v->addWidget(Navigator);
    v->addWidget(Grid, 1);

    model_ = new EditableTableModel(this, s.database());
    if (!model_->open(QStringLiteral("kaoqinvar"), QStringLiteral("id"))) {
        const QSqlError e = model_->lastError();
        // Shows the driver's own message when there is one; otherwise the generic error text is
        // prefixed with the table name.
        p.error(e.databaseText().isEmpty() ? QStringLiteral("不能打开考勤设置表 kaoqinvar：") + e.text() : e.databaseText());
        return;
    }
    Grid->setModel(model_);
    Navigator->setEditable(model_);
    const QSqlRecord rec = model_->record();
    // Only the thirteen setting columns are shown, in their order, with their widths.
    for (int c = 0; c < rec.count(); ++c) Grid->setColumnHidden(c, true);
    int visual = 0;
    for (const auto& col : columns()) {
        const int logical = rec.indexOf(col.first);
        // A listed column that the table lacks is skipped without taking a visual slot, so the
        // shown columns stay packed from the left; for example, if 组名 is logical column 1, it is
        // moved to visual position 0.
        if (logical < 0) continue;
        Grid->setColumnHidden(logical, false);
        Grid->horizontalHeader()->moveSection(Grid->horizontalHeader()->visualIndex(logical), visual++);
    }
    // Each column keeps its width unless a stored value (a long group name) needs more.
    const auto fit = [this] {
        // Column indexes are looked up on each run rather than captured once at construction.
        const QSqlRecord fields = model_->record();
        for (const auto& col : columns()) {
            const int logical = fields.indexOf(col.first);
            if (logical >= 0) fitColumn(Grid, logical, col.second);
        }
    };
    showElidedInTooltips(Grid);
    fit();
    // Refits after every model reset, so newly loaded values can widen their columns.
    connect(model_, &QAbstractItemModel::modelReset, this, fit);
}

}  // namespace oa

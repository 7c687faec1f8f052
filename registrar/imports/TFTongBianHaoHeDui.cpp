/*
 * Builds the 学籍号 reconciliation window: two roster lists, each a ReconciliationModel over one side
 * of the NumberReconciliation service, above two lines of buttons that run the service's steps.
 * Every button goes through step(), which hands both sides' school-year and grade choices to the
 * service, runs the step, shows any database error through the prompter and then resets both
 * models and count labels. The models keep no copy of the rows and read the sides on every call,
 * so a reset is all that is needed to show new rows. The only edit path is the 学籍号 column, whose
 * edits go straight to the service's setNumber.
 */
#include "registrar/imports/TFTongBianHaoHeDui.h"

#include "registrar/imports/framework/ImportPipeline.h"
#include "registrar/imports/framework/ImportWidgets.h"
#include "registrar/base/ListHelpers.h"
#include "common/ui/GridColumns.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

// ---- list model --------------------------------------------------------------------------------------

ReconciliationModel::ReconciliationModel(NumberReconciliation::Side& side, Writer writer, QObject* parent)
    : QAbstractTableModel(parent), side_(side), writer_(std::move(writer)),
      columns_(BatchReview::gridColumns(BatchReview::Kind::Roster))
{
}

// An empty reset: with no cached rows, resetting makes views re-read rowCount and data from the
// side after the service has changed it.
void ReconciliationModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int ReconciliationModel::rowCount(const QModelIndex& parent) const
{
    // A side that is not open shows no rows, even if its rows list still holds some.
    return parent.isValid() || !side_.open ? 0 : int(side_.rows.size());
}

int ReconciliationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// Scans the roster columns for "tongyibianhao" on each call. It returns -1 when there is none, and
// then flags and setData make no column editable.
int ReconciliationModel::numberColumn() const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].first == QStringLiteral("tongyibianhao")) return c;
    return -1;
}

QVariant ReconciliationModel::data(const QModelIndex& index, int role) const
{
    // An index past the side's current rows yields nothing rather than reading out of range.
    if (!index.isValid() || index.row() >= side_.rows.size()) return {};
    // A value elided in a narrow column shows whole in its tooltip.
    if (role == Qt::ToolTipRole) {
        // The tooltip reuses the display text, so birthday formatting applies to it too; an empty
        // value gives no tooltip.
        const QString text = data(index, Qt::DisplayRole).toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QString& field = columns_[index.column()].first;
    const QVariant v = side_.rows[index.row()].value(field);
    // Birthdays show as a date without zero padding: a stored 2009-03-07 shows as 2009-3-7. Every
    // other field goes through fieldText.
    if (field == QStringLiteral("birthday") && !v.isNull()) return toDateTime(v).date().toString(QStringLiteral("yyyy-M-d"));
    return fieldText(v);
}

QVariant ReconciliationModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // columns_.value gives an empty pair for an out-of-range section, so the caption is empty.
    // Vertical headers number the rows from 1.
    if (orientation == Qt::Horizontal) return columns_.value(section).second;
    return section + 1;
}

Qt::ItemFlags ReconciliationModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the number column adds ItemIsEditable to the base flags.
    if (index.isValid() && index.column() == numberColumn()) f |= Qt::ItemIsEditable;
    return f;
}

bool ReconciliationModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // A call for another role or column, a missing writer or a failed write returns false with no
    // dataChanged, so the view keeps showing the side's unchanged value.
    if (role != Qt::EditRole || index.column() != numberColumn()) return false;
    if (!writer_ || !writer_(index.row(), value.toString())) return false;
    // Only the edited cell is signalled; the count labels are not touched.
    emit dataChanged(index, index);
    return true;
}

// ---- window ------------------------------------------------------------------------------------------

namespace {

// One list's table: whole-row selection, and editing started by double-click, F2 or typing, which
// only the number column accepts because of the model's flags.
QTableView* listView(QAbstractTableModel* model, const QString& name, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    v->verticalHeader()->setDefaultSectionSize(22);
    // Comparing 学籍号 is what the window is for: every column fits its values.
    fitColumns(v);
    return v;
}

}  // namespace

// buildLists must run before FormShow and showLists, because it sets the combo box, label and view
// pointers they use. A database error while filling the lists is shown, but the window still
// opens.
TFTongBianHaoHeDui::TFTongBianHaoHeDui(Session& s, Prompter& p, QWidget* parent)
    : QWidget(parent), s_(s), p_(p), svc_(s, p)
{
    setObjectName(QStringLiteral("TFTongBianHaoHeDui"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("学籍号核对"));
    auto* v = new QVBoxLayout(this);
    v->addLayout(buildButtons());
    v->addLayout(buildLists(), 1);
    connectButtons();
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    showLists();
}

// The object names are built from the suffix ("Left" or "Right"), and buildLists finds the
// controls again by exactly these names; if the two disagree, findChild returns null.
QWidget* TFTongBianHaoHeDui::buildSide(const QString& title, const QString& suffix, ReconciliationModel* model)
{
    auto* box = new QGroupBox(title, this);
    auto* v = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    auto* years = new QComboBox(box);
    years->setObjectName(QStringLiteral("cbxYears") + suffix);
    auto* grade = new QComboBox(box);
    grade->setObjectName(QStringLiteral("cbxGrade") + suffix);
    auto* count = new QLabel(box);
    count->setObjectName(QStringLiteral("LabelCount") + suffix);
    top->addWidget(new QLabel(QStringLiteral("学期："), box));
    top->addWidget(years);
    top->addWidget(new QLabel(QStringLiteral("级别："), box));
    top->addWidget(grade);
    top->addWidget(count);
    top->addStretch();
    v->addLayout(top);
    v->addWidget(listView(model, QStringLiteral("DBGrid") + suffix, box), 1);
    return box;
}

QLayout* TFTongBianHaoHeDui::buildLists()
{
    // One writer per side. The inner lambda holds a reference to the side object that svc_
    // returned, and it returns true only when setNumber did not throw a DbError, whose message it
    // shows itself.
    auto writer = [this](NumberReconciliation::Side& side) {
        return [this, &side](int row, const QString& number) {
            try {
                svc_.setNumber(side, row, number);
                return true;
            } catch (const DbError& e) {
                p_.error(e.message());
                return false;
            }
        };
    };
    modelLeft = new ReconciliationModel(svc_.left(), writer(svc_.left()), this);
    modelRight = new ReconciliationModel(svc_.right(), writer(svc_.right()), this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(buildSide(QStringLiteral("左边"), QStringLiteral("Left"), modelLeft), 1);
    lists->addWidget(buildSide(QStringLiteral("右边"), QStringLiteral("Right"), modelRight), 1);
    // findChild searches all descendants by object name, and both group boxes are children of this
    // window, so each side's controls are found.
    cbxYearsLeft = findChild<QComboBox*>(QStringLiteral("cbxYearsLeft"));
    cbxGradeLeft = findChild<QComboBox*>(QStringLiteral("cbxGradeLeft"));
    cbxYearsRight = findChild<QComboBox*>(QStringLiteral("cbxYearsRight"));
    cbxGradeRight = findChild<QComboBox*>(QStringLiteral("cbxGradeRight"));
    LabelCountLeft = findChild<QLabel*>(QStringLiteral("LabelCountLeft"));
    LabelCountRight = findChild<QLabel*>(QStringLiteral("LabelCountRight"));
    DBGridLeft = findChild<QTableView*>(QStringLiteral("DBGridLeft"));
    DBGridRight = findChild<QTableView*>(QStringLiteral("DBGridRight"));
    return lists;
}

QLayout* TFTongBianHaoHeDui::buildButtons()
{
    auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    ButtonQuery = button(QStringLiteral("查询学生"), QStringLiteral("ButtonQuery"));
    ButtonNamesakes = button(QStringLiteral("查询同名学生"), QStringLiteral("ButtonNamesakes"));
    ButtonCopy = button(QStringLiteral("【学籍号】---->右边"), QStringLiteral("ButtonCopy"));
    ButtonCheck = button(QStringLiteral("按左边核对【学籍号】"), QStringLiteral("ButtonCheck"));
    ButtonBlanks = button(QStringLiteral("显示 空白【学籍号】"), QStringLiteral("ButtonBlanks"));
    ButtonDuplicates = button(QStringLiteral("显示重复【学籍号】"), QStringLiteral("ButtonDuplicates"));
    ButtonClearRight = button(QStringLiteral("清空右边学籍号"), QStringLiteral("ButtonClearRight"));
    ButtonPushScores = button(QStringLiteral("已经录入成绩记录中"), QStringLiteral("ButtonPushScores"));
    // Two lines, so the window fits a 1,024 px screen: finding and showing, then changing numbers.
    auto* finding = new QHBoxLayout;
    for (QPushButton* b : {ButtonQuery, ButtonNamesakes, ButtonBlanks, ButtonDuplicates}) finding->addWidget(b);
    finding->addStretch();
    auto* changing = new QHBoxLayout;
    for (QPushButton* b : {ButtonCopy, ButtonCheck, ButtonClearRight}) changing->addWidget(b);
    auto* push = new QGroupBox(QStringLiteral("把左边学籍号更新到"), this);
    auto* pv = new QHBoxLayout(push);
    pv->addWidget(ButtonPushScores);
    pv->addWidget(new QLabel(QStringLiteral("注意：一般学期中途修改学籍号才用这个功能"), push));
    changing->addWidget(push);
    changing->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addLayout(finding);
    buttons->addLayout(changing);
    return buttons;
}

void TFTongBianHaoHeDui::connectButtons()
{
    connect(ButtonQuery, &QPushButton::clicked, this, [this] { ButtonQueryClick(); });
    connect(ButtonNamesakes, &QPushButton::clicked, this, [this] { ButtonNamesakesClick(); });
    connect(ButtonCopy, &QPushButton::clicked, this, [this] { ButtonCopyClick(); });
    connect(ButtonCheck, &QPushButton::clicked, this, [this] { ButtonCheckClick(); });
    connect(ButtonBlanks, &QPushButton::clicked, this, [this] { ButtonBlanksClick(); });
    connect(ButtonDuplicates, &QPushButton::clicked, this, [this] { ButtonDuplicatesClick(); });
    connect(ButtonClearRight, &QPushButton::clicked, this, [this] { ButtonClearRightClick(); });
    connect(ButtonPushScores, &QPushButton::clicked, this, [this] { ButtonPushScoresClick(); });
}

void TFTongBianHaoHeDui::FormShow()
{
    // Both year lists get the same list, and their choice is cleared before SelectVarCurrent picks
    // the current school year ("nowxueqi").
    for (QComboBox* years : {cbxYearsLeft, cbxYearsRight}) {
        FillVarList(s_, QStringLiteral("xueqi"), years);
        years->setCurrentIndex(-1);
        SelectVarCurrent(s_, QStringLiteral("nowxueqi"), years);
    }
    for (QComboBox* grade : {cbxGradeLeft, cbxGradeRight}) {
        FillVarList(s_, QStringLiteral("grade"), grade);
        // The grade lists are left with no choice, so a step sends an empty grade text until the
        // user picks one.
        grade->setCurrentIndex(-1);
    }
}

void TFTongBianHaoHeDui::showLists()
{
    modelLeft->refresh();
    modelRight->refresh();
    // The counts use the same open test as rowCount, so a side that is not open reads 共 0 人.
    LabelCountLeft->setText(QStringLiteral("共 %1 人").arg(svc_.left().open ? svc_.left().rows.size() : 0));
    LabelCountRight->setText(QStringLiteral("共 %1 人").arg(svc_.right().open ? svc_.right().rows.size() : 0));
}

void TFTongBianHaoHeDui::step(const std::function<void()>& f)
{
    // The choices are read fresh on every press, so a changed combo box takes effect only at the
    // next step.
    svc_.setLeft(cbxYearsLeft->currentText(), cbxGradeLeft->currentText());
    svc_.setRight(cbxYearsRight->currentText(), cbxGradeRight->currentText());
    try {
        f();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // showLists runs whether or not f threw, so both lists always show the sides as the step left
    // them.
    showLists();
}

void TFTongBianHaoHeDui::ButtonQueryClick()
{
    step([this] { svc_.query(); });
}

void TFTongBianHaoHeDui::ButtonNamesakesClick()
{
    step([this] { svc_.queryNamesakes(); });
}

void TFTongBianHaoHeDui::ButtonCopyClick()
{
    step([this] { svc_.copyToRight(); });
}

void TFTongBianHaoHeDui::ButtonCheckClick()
{
    std::optional<int> at;
    // at stays empty when checkLeft throws or finds no row. The row is selected only after step's
    // showLists, because a model reset clears the view's selection.
    step([this, &at] { at = svc_.checkLeft(); });
    // The list stops at the student in question.
    if (at) DBGridLeft->selectRow(*at);
}

void TFTongBianHaoHeDui::ButtonBlanksClick()
{
    step([this] { svc_.showBlanks(); });
}

void TFTongBianHaoHeDui::ButtonDuplicatesClick()
{
    step([this] { svc_.showDuplicates(); });
}

void TFTongBianHaoHeDui::ButtonClearRightClick()
{
    step([this] { svc_.clearRight(); });
}

void TFTongBianHaoHeDui::ButtonPushScoresClick()
{
    step([this] { svc_.pushToScores(); });
}

}  // namespace oa

/*
 * Builds the shared frame of a score entry window: a centred working panel with the grid on the
 * left and a side column holding a form of lists and edits, followed by notes and buttons.
 * Selectors made by addSelector are remembered in lists_, and both fillLists and onListChange walk
 * that list. Selectors must therefore be added before either of those is called. The panel holds
 * no score logic; it hands its widgets to the window to wire up.
 */
#include "registrar/scores/ScoreEntryPanel.h"

#include "common/ui/GridColumns.h"
#include "common/ui/WindowHabits.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/scores/ScoreCommon.h"
#include "registrar/scores/ScoreGrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace oa {

void useMainWindowColour(QWidget* window)
{
    // Without auto-fill a plain QWidget does not paint its Window palette colour, so the colour
    // would not show.
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, QColor(137, 186, 239));
    window->setPalette(pal);
}

ScoreEntryPanel::ScoreEntryPanel(const QString& objectName, const QString& title, const QString& gridName,
                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    useMainWindowColour(this);
    setPlacement(this, Placement::FullHeight);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("PanelWork"));
    grid_ = new EntryGridView(panel_);
    grid_->setObjectName(gridName);
    grid_->verticalHeader()->hide();
    side_ = new QWidget(panel_);
    sideColumn_ = new QVBoxLayout(side_);
    // form_ has no parent of its own; addLayout hands it to sideColumn_.
    form_ = new QFormLayout;
    sideColumn_->addLayout(form_);
    sideColumn_->addStretch(1);

    auto* wh = new QHBoxLayout(panel_);
    wh->setContentsMargins(0, 0, 0, 0);
    wh->addWidget(grid_, 1);
    wh->addWidget(side_);
    // The working panel stays centred however the window is sized.
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(3, 3, 3, 3);
    // Stretch factors 1, 100 and 1 give the panel nearly all spare width. Once it reaches the
    // maximum set by setPanelMaxWidth, the two equal stretches take the rest and keep it centred.
    h->addStretch(1);
    h->addWidget(panel_, 100);
    h->addStretch(1);
}

QComboBox* ScoreEntryPanel::addSelector(const QString& label, const QString& name)
{
    auto* c = new QComboBox(side_);   // not editable: a value must be chosen from the list
    c->setObjectName(name);
    form_->addRow(label, c);
    lists_ << c;
    return c;
}

QLineEdit* ScoreEntryPanel::addEdit(const QString& label, const QString& name, const QString& allowed)
{
    auto* e = new QLineEdit(side_);
    e->setObjectName(name);
    // allowed is placed inside a character class, so "0-9." gives [0-9.]*, which accepts any run
    // of those characters, including empty text. The validator is parented to the edit.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1Char('[') + allowed + QStringLiteral("]*")), e));
    form_->addRow(label, e);
    return e;
}

void ScoreEntryPanel::addSide(QWidget* w)
{
    w->setParent(side_);
    // Before the closing stretch, which keeps the column at the top.
    sideColumn_->insertWidget(sideColumn_->count() - 1, w);
}

QLabel* ScoreEntryPanel::addNote(const QString& text, const QString& name)
{
    // Created without a parent; addSide reparents it into the side column.
    auto* l = new QLabel(text);
    l->setObjectName(name);
    addSide(l);
    return l;
}

QPushButton* ScoreEntryPanel::addButton(const QString& text, const QString& name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    addSide(b);
    return b;
}

void ScoreEntryPanel::setGridModel(QAbstractItemModel* model) { grid_->setModel(model); }

void ScoreEntryPanel::keepInView(int column)
{
    // Typing scores is the window's purpose: the score column is never cut off by a narrow panel.
    grid_->setMinimumWidth(widthShowing(grid_, column));
}

void ScoreEntryPanel::setSideWidth(int width) { side_->setFixedWidth(width); }

void ScoreEntryPanel::setPanelMaxWidth(int width) { panel_->setMaximumWidth(width); }

void ScoreEntryPanel::fillLists(Session& s, const QList<QPair<QString, QComboBox*>>& lists, const QString& group,
                                const QStringList& exemptGroups)
{
    // Every registered selector is blocked while the lists are filled and reset, so no
    // currentTextChanged reaches the onListChange callbacks. The blockers are released when quiet
    // is destroyed on return.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QComboBox* c : lists_) quiet.push_back(std::make_unique<QSignalBlocker>(c));
    const QString yearKey = QStringLiteral("xueqi"), examKey = QStringLiteral("TestName");
    QComboBox* years = nullptr;
    QComboBox* exam = nullptr;
    // lists must contain the keys xueqi and TestName; otherwise years and exam stay null, and both
    // are used below.
    for (const auto& [key, list] : lists) {
        if (key == examKey) FillOpenVarList(s, key, list);
        else FillVarList(s, key, list);
        if (key == yearKey) years = list;
        if (key == examKey) exam = list;
    }
    // Every selector starts unchosen; only the year and exam lists are then passed to
    // SelectVarCurrent.
    for (QComboBox* c : lists_) c->setCurrentIndex(-1);
    SelectVarCurrent(s, QStringLiteral("nowxueqi"), years);
    SelectVarCurrent(s, QStringLiteral("nowtestname"), exam);
    // The lock disables only the year and exam lists.
    if (yearExamLocked(s, group, exemptGroups)) {
        years->setEnabled(false);
        exam->setEnabled(false);
    }
}

void ScoreEntryPanel::onListChange(const std::function<void()>& changed)
{
    // Each call adds one connection per selector, so calling it twice runs changed twice per
    // change. The new text is dropped, and the connection ends with the panel.
    for (QComboBox* c : lists_) connect(c, &QComboBox::currentTextChanged, this, [changed] { changed(); });
}

}  // namespace oa

#include "common/ui/SelectorGridPanel.h"

#include "common/ui/GridColumns.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

SelectorGridPanel::SelectorGridPanel(const QString& objectName, const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("PanelWork"));
    selectors_ = new QHBoxLayout;
    buttons_ = new QHBoxLayout;
    lines_ = new QVBoxLayout;
    under_ = new QVBoxLayout;
    grid_ = new QTableView(panel_);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    status_ = new QLabel(panel_);
    status_->setObjectName(QStringLiteral("LabelStatus"));
    status_->hide();
    auto* v = new QVBoxLayout(panel_);
    v->addLayout(selectors_);
    v->addLayout(buttons_);
    v->addLayout(lines_);
    v->addWidget(grid_, 1);
    v->addLayout(under_);
    v->addWidget(status_);
    // The stretches after each row keep its controls together on the left, however wide the panel.
    selectors_->addStretch(1);
    buttons_->addStretch(1);
    // The working panel sits in the middle of the window.
    auto* h = new QHBoxLayout(this);
    h->addStretch(1);
    h->addWidget(panel_);
    h->addStretch(1);
}

QHBoxLayout* SelectorGridPanel::row(Row r) const { return r == Row::Selectors ? selectors_ : buttons_; }

namespace {
// Before the row's closing stretch.
void append(QHBoxLayout* row, QWidget* w) { row->insertWidget(row->count() - 1, w); }
}  // namespace

QComboBox* SelectorGridPanel::addSelector(const QString& label, const QString& name, Row r)
{
    append(row(r), new QLabel(label, panel_));
    return addList(name, r);
}

QComboBox* SelectorGridPanel::addList(const QString& name, Row r)
{
    auto* c = new QComboBox(panel_);
    c->setObjectName(name);
    append(row(r), c);
    return c;
}

void SelectorGridPanel::addFieldWidget(const QString& label, QWidget* w, const QString& name, Row r)
{
    if (!label.isEmpty()) append(row(r), new QLabel(label, panel_));
    w->setParent(panel_);
    w->setObjectName(name);
    append(row(r), w);
}

QLineEdit* SelectorGridPanel::addEdit(const QString& label, const QString& name, Row r)
{
    return addField(label, new QLineEdit, name, r);
}

QPushButton* SelectorGridPanel::addButton(const QString& text, const QString& name, Row r)
{
    auto* b = new QPushButton(text, panel_);
    b->setObjectName(name);
    // Enter in the grid or a list must not press a button no one chose.
    b->setAutoDefault(false);
    append(row(r), b);
    return b;
}

QLabel* SelectorGridPanel::addNote(const QString& text, Row r)
{
    auto* l = new QLabel(text, panel_);
    append(row(r), l);
    return l;
}

void SelectorGridPanel::addLine(QWidget* line)
{
    line->setParent(panel_);
    lines_->addWidget(line);
}

void SelectorGridPanel::addUnderGrid(QWidget* w)
{
    w->setParent(panel_);
    under_->addWidget(w);
}

void SelectorGridPanel::setGridModel(QAbstractItemModel* model)
{
    grid_->setModel(model);
    fitColumns(grid_);
}

void SelectorGridPanel::setPanelWidth(int width) { panel_->setFixedWidth(width); }

void SelectorGridPanel::setStatus(const QString& text)
{
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

QString SelectorGridPanel::status() const { return status_->text(); }

}  // namespace oa

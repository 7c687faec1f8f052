/*
 * Lays out a SelectorGridPanel and files each control into one of its layouts. The constructor
 * builds the working panel as a vertical stack: selector row, button row, added lines, grid with
 * side column, under-grid area and status line. Every add method creates or reparents its control
 * into panel_, names it, and passes it to place(), which chooses the layout by Row. halfLine_ is
 * the only state carried between place() calls: it holds a side line that has one half filled.
 */
#include "common/ui/SelectorGridPanel.h"

#include "common/ui/GridColumns.h"

#include <QComboBox>
#include <QGridLayout>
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
    // The status line stays hidden until setStatus gives it text, and the side column stays hidden
    // until place() puts something in it.
    status_->hide();
    side_ = new QWidget(panel_);
    side_->setObjectName(QStringLiteral("PanelSide"));
    sideLines_ = new QGridLayout(side_);
    sideLines_->setContentsMargins(0, 0, 0, 0);
    side_->hide();
    auto* middle = new QHBoxLayout;
    middle->addWidget(grid_, 1);
    middle->addWidget(side_);
    auto* v = new QVBoxLayout(panel_);
    v->addLayout(selectors_);
    v->addLayout(buttons_);
    v->addLayout(lines_);
    // The middle row, and the grid inside it, take stretch 1, so the grid gets all spare height
    // and width while the other rows keep their natural size.
    v->addLayout(middle, 1);
    v->addLayout(under_);
    v->addWidget(status_);
    // The stretches after each row keep its controls together on the left, however wide the panel.
    selectors_->addStretch(1);
    buttons_->addStretch(1);
    // The working panel takes the window; one given a width sits in the middle (setPanelWidth).
    auto* h = new QHBoxLayout(this);
    h->addWidget(panel_);
}

QHBoxLayout* SelectorGridPanel::row(Row r) const { return r == Row::Selectors ? selectors_ : buttons_; }

void SelectorGridPanel::place(Row r, QLabel* label, QWidget* w)
{
    // Selector and button rows return before halfLine_ is touched, so a side half-line left open
    // stays open across them.
    if (r != Row::Side && r != Row::SideHalf) {
        // Before the row's closing stretch.
        QHBoxLayout* line = row(r);
        // count() - 1 is the slot of the closing stretch. Inserting there puts each new control
        // after the previous ones but ahead of the stretch.
        if (label) line->insertWidget(line->count() - 1, label);
        line->insertWidget(line->count() - 1, w);
        return;
    }
    // The side column: label and control share a line; the stretch under the last line keeps them at the top.
    if (r == Row::SideHalf && halfLine_) {
        if (label) halfLine_->addWidget(label);
        halfLine_->addWidget(w, 1);
        halfLine_ = nullptr;
        return;
    }
    // Any other side placement closes an open half-line, so a later SideHalf does not join a line
    // that came before this one.
    halfLine_ = nullptr;
    const int at = sideLines_->rowCount();
    // The previous call set a stretch on the row below its line. That stretch is cleared here, and
    // a new one is set below this line at 584, so only the row under the last line stretches.
    sideLines_->setRowStretch(at - 1, 0);
    if (r == Row::SideHalf) {
        halfLine_ = new QHBoxLayout;
        if (label) halfLine_->addWidget(label);
        halfLine_->addWidget(w, 1);
        sideLines_->addLayout(halfLine_, at, 0, 1, 2);
    } else if (label) {
        // A labelled side control puts its label in column 0 and the control in column 1. An
        // unlabelled control, like a half-line, spans both columns.
        sideLines_->addWidget(label, at, 0);
        sideLines_->addWidget(w, at, 1);
    } else {
        sideLines_->addWidget(w, at, 0, 1, 2);
    }
    sideLines_->setRowStretch(at + 1, 1);
    side_->show();
}

QComboBox* SelectorGridPanel::addSelector(const QString& label, const QString& name, Row r)
{
    auto* c = new QComboBox(panel_);
    c->setObjectName(name);
    place(r, new QLabel(label, panel_), c);
    return c;
}

QComboBox* SelectorGridPanel::addList(const QString& name, Row r)
{
    auto* c = new QComboBox(panel_);
    c->setObjectName(name);
    place(r, nullptr, c);
    return c;
}

QLineEdit* SelectorGridPanel::addEdit(const QString& label, const QString& name, Row r)
{
    auto* e = new QLineEdit(panel_);
    e->setObjectName(name);
    place(r, new QLabel(label, panel_), e);
    return e;
}

void SelectorGridPanel::placeField(const QString& label, QWidget* w, const QString& name, Row r)
{
    w->setParent(panel_);
    w->setObjectName(name);
    place(r, label.isEmpty() ? nullptr : new QLabel(label, panel_), w);
}

QPushButton* SelectorGridPanel::addButton(const QString& text, const QString& name, Row r)
{
    auto* b = new QPushButton(text, panel_);
    b->setObjectName(name);
    // Enter in the grid or a list must not press a button no one chose.
    b->setAutoDefault(false);
    place(r, nullptr, b);
    return b;
}

QLabel* SelectorGridPanel::addNote(const QString& text, Row r)
{
    auto* l = new QLabel(text, panel_);
    place(r, nullptr, l);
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
    // fitColumns starts watching this model, so calling it again with another model moves the
    // refitting to the new model.
    fitColumns(grid_);
}

void SelectorGridPanel::setPanelWidth(int width)
{
    panel_->setFixedWidth(width);
    // layout() is the outer horizontal layout built in the constructor, the only parent of panel_
    // here.
    layout()->setAlignment(panel_, Qt::AlignHCenter);
}

void SelectorGridPanel::setSideWidth(int width) { side_->setFixedWidth(width); }

void SelectorGridPanel::setStatus(const QString& text)
{
    status_->setText(text);
    // An empty text hides the line again, so clearing the status takes no room under the grid.
    status_->setVisible(!text.isEmpty());
}

QString SelectorGridPanel::status() const { return status_->text(); }

}  // namespace oa

/*
 * Builds a dialog with a form of labelled fields above a right-aligned button row. Fields
 * registered through watch are kept in order in watched_. values() snapshots them, and filled()
 * stores that snapshot as the baseline for changed(). Each edit re-runs refreshCommit, so the
 * commit button is the default only while ready() holds. When walks_ is set, Enter in a field
 * moves focus to the next usable field; Enter that reaches the dialog presses only the commit
 * button. Call filled() after loading the initial values.
 */
#include "common/ui/FormDialog.h"

#include "common/ui/EnterPresses.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace oa {

FormDialog::FormDialog(const QString& objectName, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    root_ = new QVBoxLayout(this);
    form_ = new QFormLayout;
    root_->addLayout(form_);
    buttons_ = new QHBoxLayout;
    // The stretch comes first, so the buttons sit at the right end.
    buttons_->addStretch(1);
    root_->addLayout(buttons_);
}

void FormDialog::addFieldWidget(const QString& label, QWidget* w, const QString& name)
{
    form_->addRow(label, w);
    // A label only shows text: it is named but not watched, so it adds no value and no Enter stop.
    if (qobject_cast<QLabel*>(w)) w->setObjectName(name);
    else watch(w, name);
}

void FormDialog::addRow(QWidget* w) { form_->addRow(w); }

void FormDialog::addRow(QLayout* l) { form_->addRow(l); }

void FormDialog::watch(QWidget* w, const QString& name)
{
    // The order of watch calls sets each field's index in values() and in the Enter walk.
    w->setObjectName(name);
    watched_ << w;
    const auto refresh = [this] { refreshCommit(); };
    if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textChanged, this, refresh);
    else if (auto* c = qobject_cast<QComboBox*>(w)) connect(c, &QComboBox::currentTextChanged, this, refresh);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) connect(b, &QAbstractButton::toggled, this, refresh);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) connect(t, &QPlainTextEdit::textChanged, this, refresh);
}

QPushButton* FormDialog::addButton(const QString& text, const QString& name, std::function<void()> onClick)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Qt's auto-default makes the first button the default on showing: one Enter in an empty field would
    // press it. Enter on a focused button presses that button and no other.
    b->setAutoDefault(false);
    pressOnEnter(b);
    buttons_->addWidget(b);
    // When onClick is empty, no connection is made.
    if (onClick) connect(b, &QPushButton::clicked, this, [f = std::move(onClick)] { f(); });
    return b;
}

QPushButton* FormDialog::addCloseButton(const QString& text, const QString& name)
{
    return addButton(text, name, [this] { reject(); });
}

void FormDialog::plainButtons(QWidget* window)
{
    // For windows not built here, so that none of their buttons takes Enter as a default.
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        pressOnEnter(b);
    }
}

void FormDialog::addButtonRowLead(QWidget* w) { buttons_->insertWidget(0, w); }

void FormDialog::setCommitButton(QPushButton* b)
{
    commit_ = b;
    refreshCommit();
}

QList<QVariant> FormDialog::values() const
{
    QList<QVariant> v;
    for (const QWidget* w : watched_) {
        if (auto* e = qobject_cast<const QLineEdit*>(w)) v << e->text();
        else if (auto* c = qobject_cast<const QComboBox*>(w)) v << c->currentText();
        else if (auto* b = qobject_cast<const QAbstractButton*>(w)) v << b->isChecked();
        else if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) v << t->toPlainText();
        else v << QVariant();
    }
    return v;
}

bool FormDialog::changed() const { return values() != filled_; }

void FormDialog::filled()
{
    filled_ = values();
    // Installing a filter again does not add a second one, so the call also made in showEvent is
    // harmless.
    hookEnter();
    refreshCommit();
}

void FormDialog::refreshCommit()
{
    if (!commit_) return;
    const bool on = ready();
    commit_->setDefault(on);
}

void FormDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    hookEnter();
    // QDialog picks a default button of its own on showing when none is set; ours is set or not by ready().
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b != commit_) b->setDefault(false);
    refreshCommit();
}

int FormDialog::fieldOf(const QObject* o) const
{
    for (int i = 0; i < watched_.size(); ++i)
        if (o == watched_[i] || (o && o->parent() == watched_[i])) return i;
    return -1;
}

void FormDialog::hookEnter()
{
    // An editable list types into its own line edit: Enter arrives there first.
    for (QWidget* w : std::as_const(watched_)) {
        w->installEventFilter(this);
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->installEventFilter(this);
    }
}

bool FormDialog::eventFilter(QObject* o, QEvent* e)
{
    if (walks_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int i = (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ? fieldOf(o) : -1;
        // From field 2 of 5, Enter focuses field 3, or the next field that is visible, enabled and
        // focusable. From the last field, or outside any field (i = -1), nothing is focused and
        // the key goes on.
        for (int next = i + 1; i >= 0 && next < watched_.size(); ++next) {
            QWidget* w = watched_[next];
            if (w->isVisibleTo(this) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void FormDialog::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) {
        // Only the commit button, and only while the form is ready; nothing else is pressed by Enter here.
        refreshCommit();
        if (commit_ && commit_->isDefault() && commit_->isVisible() && commit_->isEnabled()) commit_->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace oa

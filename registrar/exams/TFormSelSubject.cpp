/*
 * A modal chooser that lists subjects with checkboxes, all checked at first, and returns the
 * checked ones. choose builds the dialog on the stack and runs it. A confirmed close becomes the
 * checked list; any other close becomes nullopt.
 */
#include "registrar/exams/TFormSelSubject.h"

#include <QListWidget>
#include <QPushButton>

namespace oa {

TFormSelSubject::TFormSelSubject(const QStringList& subjects, QWidget* parent)
    : FormDialog(QStringLiteral("TFormSelSubject"), QStringLiteral("选择科目"), parent)
{
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    for (const QString& s : subjects) {
        auto* item = new QListWidgetItem(s, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    addRow(CheckListBox1);
    addButton(QStringLiteral("反 选"), QStringLiteral("Button1"), [this] { Button1Click(); });
    setCommitButton(addButton(QStringLiteral("确 定"), QStringLiteral("Button2"), [this] { Button2Click(); }));
    // Every check change calls refreshCommit, including each change that Button1Click makes.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { refreshCommit(); });
    filled();
    resize(260, 360);
}

QStringList TFormSelSubject::checked() const
{
    QStringList out;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked) out << CheckListBox1->item(i)->text();
    return out;
}

void TFormSelSubject::Button1Click()
{
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* item = CheckListBox1->item(i);
        // Inverts every item. With A and B checked and C unchecked, only C ends up checked.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TFormSelSubject::Button2Click() { accept(); }

std::optional<QStringList> TFormSelSubject::choose(const QStringList& subjects, QWidget* parent)
{
    TFormSelSubject dlg(subjects, parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    // The list may be empty when every box was cleared before confirming.
    return dlg.checked();
}

}  // namespace oa

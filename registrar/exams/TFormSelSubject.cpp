#include "registrar/exams/TFormSelSubject.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace oa {

TFormSelSubject::TFormSelSubject(const QStringList& subjects, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormSelSubject"));
    setWindowTitle(QStringLiteral("选择科目"));
    CheckListBox1 = new QListWidget(this);
    for (const QString& s : subjects) {
        auto* item = new QListWidgetItem(s, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    Button1 = new QPushButton(QStringLiteral("反 选"), this);
    Button2 = new QPushButton(QStringLiteral("确 定"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    auto* v = new QVBoxLayout(this);
    v->addWidget(CheckListBox1, 1);
    v->addLayout(buttons);
    resize(260, 360);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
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
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TFormSelSubject::Button2Click() { accept(); }

std::optional<QStringList> TFormSelSubject::choose(const QStringList& subjects, QWidget* parent)
{
    TFormSelSubject dlg(subjects, parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.checked();
}

}  // namespace oa

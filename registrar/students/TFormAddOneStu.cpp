#include "registrar/students/TFormAddOneStu.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace oa {

TFormAddOneStu::TFormAddOneStu(StudentChanges& changes, Session& s, QWidget* parent) : QDialog(parent), changes_(changes)
{
    setObjectName(QStringLiteral("TFormAddOneStu"));
    setWindowTitle(QStringLiteral("新增学生"));
    ComboBoxGrade = new QComboBox(this);
    ComboBoxGrade->setEditable(true);
    ComboBoxClass = new QComboBox(this);
    ComboBoxClass->setEditable(true);
    FillVarList(s, QStringLiteral("grade"), ComboBoxGrade);
    FillVarList(s, QStringLiteral("class"), ComboBoxClass);
    EditNumber = new QLineEdit(this);
    EditName = new QLineEdit(this);
    ComboBoxSex = new QComboBox(this);
    ComboBoxSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    BitBtnSave = new QPushButton(QStringLiteral("保  存"), this);
    BitBtnClose = new QPushButton(QStringLiteral("关  闭"), this);
    BitBtnSave->setAutoDefault(false);
    BitBtnClose->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("级别"), ComboBoxGrade);
    form->addRow(QStringLiteral("班别"), ComboBoxClass);
    form->addRow(QStringLiteral("学号"), EditNumber);
    form->addRow(QStringLiteral("姓名"), EditName);
    form->addRow(QStringLiteral("性别"), ComboBoxSex);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);

    for (QWidget* w : {static_cast<QWidget*>(ComboBoxGrade), static_cast<QWidget*>(ComboBoxClass),
                       static_cast<QWidget*>(EditNumber), static_cast<QWidget*>(EditName)})
        w->installEventFilter(this);
    // An editable list types into its own line edit: Enter arrives there.
    ComboBoxGrade->lineEdit()->installEventFilter(this);
    ComboBoxClass->lineEdit()->installEventFilter(this);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAddOneStu::FormShow(const QString& years, const QString& grade, const QString& cls)
{
    years_ = years;
    saved_ = 0;
    ComboBoxGrade->setEditText(grade);
    ComboBoxClass->setEditText(cls);
    EditNumber->clear();
    EditName->clear();
    ComboBoxSex->setCurrentIndex(0);
    ComboBoxGrade->setFocus();
}

bool TFormAddOneStu::eventFilter(QObject* o, QEvent* e)
{
    // Enter walks 级别 → 班别 → 学号 → 姓名 → 性别, so a list of students is typed without the mouse.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == ComboBoxGrade->lineEdit()) o = ComboBoxGrade;
            if (o == ComboBoxClass->lineEdit()) o = ComboBoxClass;
            QWidget* next = o == ComboBoxGrade ? static_cast<QWidget*>(ComboBoxClass)
                            : o == ComboBoxClass ? static_cast<QWidget*>(EditNumber)
                            : o == EditNumber    ? static_cast<QWidget*>(EditName)
                            : o == EditName      ? static_cast<QWidget*>(ComboBoxSex)
                                                 : nullptr;
            if (next) {
                next->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFormAddOneStu::BitBtnSaveClick()
{
    try {
        if (!changes_.enrol({years_, ComboBoxGrade->currentText(), ComboBoxClass->currentText(), EditNumber->text(),
                             EditName->text(), ComboBoxSex->currentText()}))
            return;
    } catch (const DbError& e) {
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
        return;
    }
    ++saved_;
    // Grade, class and sex stay for the next student.
    EditNumber->clear();
    EditName->clear();
    EditNumber->setFocus();
}

}  // namespace oa

/*
 * Builds the enrol dialog's fields and saves one student per press, passing the school year set by
 * FormShow with the typed grade, class, number, name and sex to StudentChanges::enrol. FormShow
 * must run before each showing: it sets that year, resets the saved count, fills grade and class
 * from the list window and clears the rest. A database error shows its message and leaves every
 * field as typed for correction. After a save only number and name are cleared and the counter
 * grows.
 */
#include "registrar/students/TFormAddOneStu.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace oa {

TFormAddOneStu::TFormAddOneStu(StudentChanges& changes, Session& s, QWidget* parent)
    : FormDialog(QStringLiteral("TFormAddOneStu"), QStringLiteral("新增学生"), parent), changes_(changes)
{
    ComboBoxGrade = addField(QStringLiteral("级别"), new QComboBox(this), QStringLiteral("ComboBoxGrade"));
    ComboBoxGrade->setEditable(true);
    FillVarList(s, QStringLiteral("grade"), ComboBoxGrade);
    ComboBoxClass = addField(QStringLiteral("班别"), new QComboBox(this), QStringLiteral("ComboBoxClass"));
    ComboBoxClass->setEditable(true);
    FillVarList(s, QStringLiteral("class"), ComboBoxClass);
    EditNumber = addField(QStringLiteral("学号"), new QLineEdit(this), QStringLiteral("EditNumber"));
    EditName = addField(QStringLiteral("姓名"), new QLineEdit(this), QStringLiteral("EditName"));
    ComboBoxSex = addField(QStringLiteral("性别"), new QComboBox(this), QStringLiteral("ComboBoxSex"));
    ComboBoxSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    setEnterWalks(true);
    setCommitButton(addButton(QStringLiteral("保  存"), QStringLiteral("BitBtnSave"), [this] { BitBtnSaveClick(); }));
    addCloseButton(QStringLiteral("关  闭"), QStringLiteral("BitBtnClose"));
}

bool TFormAddOneStu::ready() const
{
    // Number and name made only of spaces count as empty.
    return !EditNumber->text().trimmed().isEmpty() && !EditName->text().trimmed().isEmpty();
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
    filled();
    ComboBoxGrade->setFocus();
}

void TFormAddOneStu::BitBtnSaveClick()
{
    try {
        // A false return means enrol refused the entry; the fields stay as typed and saved_ does
        // not grow.
        if (!changes_.enrol({years_, ComboBoxGrade->currentText(), ComboBoxClass->currentText(), EditNumber->text(),
                             EditName->text(), ComboBoxSex->currentText()}))
            return;
    } catch (const DbError& e) {
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
        return;
    }
    // saved_ counts the students enrolled since FormShow and is read through saved().
    ++saved_;
    // Grade, class and sex stay for the next student.
    EditNumber->clear();
    EditName->clear();
    EditNumber->setFocus();
}

}  // namespace oa

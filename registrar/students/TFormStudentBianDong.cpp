#include "registrar/students/TFormStudentBianDong.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace oa {

TFormStudentBianDong::TFormStudentBianDong(StudentChanges& changes, Session& s, QWidget* parent)
    : QDialog(parent), changes_(changes)
{
    setObjectName(QStringLiteral("TFormStudentBianDong"));
    setWindowTitle(QStringLiteral("学生变动"));
    LabelNumber = new QLabel(this);
    LabelName = new QLabel(this);
    ComboBoxLeiXing = new QComboBox(this);
    ComboBoxLeiXing->setEditable(true);
    FillVarList(s, QStringLiteral("studentquxiang"), ComboBoxLeiXing);
    EditDate = new QLineEdit(this);
    EditYuanYin = new QLineEdit(this);
    EditQuXiang = new QLineEdit(this);
    RadioKeep = new QRadioButton(QStringLiteral("保留本学期成绩数据"), this);
    RadioDelete = new QRadioButton(QStringLiteral("删除本学期成绩数据"), this);
    RadioKeep->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("保存变动"), this);
    Button3 = new QPushButton(QStringLiteral("撤销变动"), this);
    ButtonClose = new QPushButton(QStringLiteral("关闭"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("学号："), LabelNumber);
    form->addRow(QStringLiteral("姓名："), LabelName);
    form->addRow(QStringLiteral("变动类型"), ComboBoxLeiXing);
    form->addRow(QStringLiteral("变动时间"), EditDate);
    form->addRow(QStringLiteral("变动原因"), EditYuanYin);
    form->addRow(QStringLiteral("学生去向"), EditQuXiang);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioKeep);
    radios->addWidget(RadioDelete);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(ButtonClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(radios);
    v->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormStudentBianDong::FormShow(int id)
{
    id_ = id;
    const QSqlRecord r = changes_.load(id);
    LabelNumber->setText(fieldText(r.value(QStringLiteral("number"))));
    LabelName->setText(r.value(QStringLiteral("uname")).toString());
    ComboBoxLeiXing->setEditText(r.value(QStringLiteral("biandongleixing")).toString());
    EditDate->setText(r.value(QStringLiteral("biandongdate")).toString());
    EditYuanYin->setText(r.value(QStringLiteral("biandongyuanyin")).toString());
    EditQuXiang->setText(r.value(QStringLiteral("xsquxiang")).toString());
    // Deleting scores is never the choice left over from the last student.
    RadioKeep->setChecked(true);
}

void TFormStudentBianDong::Button1Click()
{
    try {
        if (changes_.markLeft(id_, {ComboBoxLeiXing->currentText(), EditDate->text(), EditYuanYin->text(), EditQuXiang->text()},
                              RadioDelete->isChecked()))
            accept();
    } catch (const DbError& e) {
        // Nothing was written (one transaction); the dialog stays open with what was typed.
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
    }
}

void TFormStudentBianDong::Button3Click()
{
    try {
        if (changes_.undo(id_)) accept();
    } catch (const DbError& e) {
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
    }
}

}  // namespace oa

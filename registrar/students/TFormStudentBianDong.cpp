/*
 * Dialog that marks one student as having left, or undoes that, through a borrowed StudentChanges
 * object. FormShow(id) must run before either button, since both act on the id it stores; it loads
 * the student's record and fills the fields. 保存变动 passes the four texts and the keep-or-delete
 * choice to markLeft, and 撤销变动 calls undo. The dialog closes only when that call returns true, and
 * a database error is shown while the dialog stays open.
 */
#include "registrar/students/TFormStudentBianDong.h"

#include "registrar/base/ListHelpers.h"
#include "registrar/students/StudentFields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace oa {

TFormStudentBianDong::TFormStudentBianDong(StudentChanges& changes, Session& s, QWidget* parent)
    : FormDialog(QStringLiteral("TFormStudentBianDong"), QStringLiteral("学生变动"), parent), changes_(changes)
{
    LabelNumber = addField(QStringLiteral("学号："), new QLabel(this), QStringLiteral("LabelNumber"));
    LabelName = addField(QStringLiteral("姓名："), new QLabel(this), QStringLiteral("LabelName"));
    // The change-type box is editable, so a kind not in the studentquxiang list can still be
    // typed.
    ComboBoxLeiXing = addField(QStringLiteral("变动类型"), new QComboBox(this), QStringLiteral("ComboBoxLeiXing"));
    ComboBoxLeiXing->setEditable(true);
    FillVarList(s, QStringLiteral("studentquxiang"), ComboBoxLeiXing);
    EditDate = addField(QStringLiteral("变动时间"), new QLineEdit(this), QStringLiteral("EditDate"));
    EditYuanYin = addField(QStringLiteral("变动原因"), new QLineEdit(this), QStringLiteral("EditYuanYin"));
    EditQuXiang = addField(QStringLiteral("学生去向"), new QLineEdit(this), QStringLiteral("EditQuXiang"));
    RadioKeep = new QRadioButton(QStringLiteral("保留本学期成绩数据"), this);
    RadioDelete = new QRadioButton(QStringLiteral("删除本学期成绩数据"), this);
    // The radio buttons are added to an HBox row rather than through addField, so they are
    // registered with watch by name.
    watch(RadioKeep, QStringLiteral("RadioKeep"));
    watch(RadioDelete, QStringLiteral("RadioDelete"));
    RadioKeep->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioKeep);
    radios->addWidget(RadioDelete);
    addRow(radios);

    setCommitButton(addButton(QStringLiteral("保存变动"), QStringLiteral("Button1"), [this] { Button1Click(); }));
    addButton(QStringLiteral("撤销变动"), QStringLiteral("Button3"), [this] { Button3Click(); });
    addCloseButton(QStringLiteral("关闭"), QStringLiteral("ButtonClose"));
    filled();
}

// A type that is only spaces counts as missing, because trimmed() turns it into an empty string.
bool TFormStudentBianDong::ready() const { return changed() && !ComboBoxLeiXing->currentText().trimmed().isEmpty(); }

void TFormStudentBianDong::FormShow(int id)
{
    id_ = id;
    const QSqlRecord r = changes_.load(id);
    // The number goes through fieldText, while the other values are shown as plain strings.
    LabelNumber->setText(fieldText(r.value(QStringLiteral("number"))));
    LabelName->setText(r.value(QStringLiteral("uname")).toString());
    ComboBoxLeiXing->setEditText(r.value(QStringLiteral("biandongleixing")).toString());
    EditDate->setText(r.value(QStringLiteral("biandongdate")).toString());
    EditYuanYin->setText(r.value(QStringLiteral("biandongyuanyin")).toString());
    EditQuXiang->setText(r.value(QStringLiteral("xsquxiang")).toString());
    // Deleting scores is never the choice left over from the last student.
    RadioKeep->setChecked(true);
    filled();
}

void TFormStudentBianDong::Button1Click()
{
    try {
        // The four texts go in the order type, date, reason, destination; a checked RadioDelete
        // passes true, which asks for this term's scores to be removed.
        if (changes_.markLeft(id_, {ComboBoxLeiXing->currentText(), EditDate->text(), EditYuanYin->text(), EditQuXiang->text()},
                              RadioDelete->isChecked()))
            accept();
    } catch (const DbError& e) {
        // Nothing was written (one transaction); the dialog stays open with what was typed.
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
    }
}

// Undoes the change for the stored id_; errors are reported the same way as when saving.
void TFormStudentBianDong::Button3Click()
{
    try {
        if (changes_.undo(id_)) accept();
    } catch (const DbError& e) {
        changes_.prompter().error(StudentFields::dbMessage(e.message()));
    }
}

}  // namespace oa

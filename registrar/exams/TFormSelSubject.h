#pragma once
#include "common/ui/FormDialog.h"

#include <QStringList>
#include <optional>

class QListWidget;

namespace oa {

// "选择科目": the subjects as check boxes, all checked when shown; "反 选" inverts every check and "确 定"
// takes the checked ones in list order. Enter confirms while some subject is checked.
class TFormSelSubject : public FormDialog {
    Q_OBJECT
public:
    explicit TFormSelSubject(const QStringList& subjects, QWidget* parent = nullptr);

    QStringList checked() const;
    void Button1Click();   // 反 选
    void Button2Click();   // 确 定

    // Shows the chooser modally; nullopt when it is closed without "确 定".
    static std::optional<QStringList> choose(const QStringList& subjects, QWidget* parent);

protected:
    // All subjects checked is the usual answer, so an untouched chooser may be confirmed; an empty one not.
    bool ready() const override { return !checked().isEmpty(); }

private:
    QListWidget* CheckListBox1;
};

}  // namespace oa

#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>

class QListWidget;
class QPushButton;

namespace oa {

// "选择科目": the subjects as check boxes, all checked when shown; "反 选" inverts every check and "确 定"
// takes the checked ones in list order.
class TFormSelSubject : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelSubject(const QStringList& subjects, QWidget* parent = nullptr);

    QListWidget* CheckListBox1;
    QPushButton* Button1;   // 反 选
    QPushButton* Button2;   // 确 定

    QStringList checked() const;
    void Button1Click();
    void Button2Click();

    // Shows the chooser modally; nullopt when it is closed without "确 定".
    static std::optional<QStringList> choose(const QStringList& subjects, QWidget* parent);
};

}  // namespace oa

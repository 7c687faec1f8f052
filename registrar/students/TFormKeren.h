#pragma once
#include "registrar/students/AcademicSettings.h"
#include "registrar/students/RecordPanel.h"

class QComboBox;
class QMenu;

namespace oa {

// "科任资料": which member of staff teaches which subject in which class.
class TFormKeren : public RecordPanel {
    Q_OBJECT
public:
    TFormKeren(Session& s, Prompter& p, QWidget* parent = nullptr);

    void FormShow();
    void BitBtnStartClick();     // 开始录入
    void BitBtnCopyClick();      // 把上面学期全部科任制到
    void BitBtnClearClick();     // 清除本科目科任
    // "粘贴EXCEL表内容 ": the clipboard's text, or the given text when a test hands one in.
    void N1Click();
    void pasteText(const QString& text);

protected:
    std::optional<QSqlRecord> storeRow(int row) override;
    bool removeStored(const QSqlRecord& record) override;

private:
    void addControls();
    Session& s_;
    SubjectTeachers svc_;
    QComboBox* ComboBoxYears;
    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxSubject;
    QComboBox* ComboBoxToYears;
    QMenu* PopupMenu1;
};

}  // namespace oa

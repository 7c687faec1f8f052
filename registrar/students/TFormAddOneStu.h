#pragma once
#include "registrar/students/StudentChanges.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace oa {

// "新增学生": enrols students one at a time into the school year the list shows.
class TFormAddOneStu : public QDialog {
    Q_OBJECT
public:
    TFormAddOneStu(StudentChanges& changes, Session& s, QWidget* parent = nullptr);
    // The list window's year and its grade and class filters.
    void FormShow(const QString& years, const QString& grade, const QString& cls);

    QComboBox* ComboBoxGrade;
    QComboBox* ComboBoxClass;
    QLineEdit* EditNumber;
    QLineEdit* EditName;
    QComboBox* ComboBoxSex;
    QPushButton* BitBtnSave;
    QPushButton* BitBtnClose;

    void BitBtnSaveClick();
    int saved() const { return saved_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    StudentChanges& changes_;
    QString years_;
    int saved_ = 0;
};

}  // namespace oa

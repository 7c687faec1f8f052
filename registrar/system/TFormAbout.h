#pragma once
#include <QDialog>

class QLabel;

namespace oa {

class Session;

// "关于学校OA系统": the program, its version and the supplying company from the banner row.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(Session& s, QWidget* parent = nullptr);
    static QString defaultCompany();

    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* LabelCompany;
    Session& s_;
};

}  // namespace oa

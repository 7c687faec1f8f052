#pragma once
#include "registrar/system/Cleanup.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace oa {

// "删除无效数据": empty score groups found and deleted; single mails and messages deleted by id.
class TFormCleanup : public QWidget {
    Q_OBJECT
public:
    TFormCleanup(Session& s, Prompter& p, QWidget* parent = nullptr);


    void ButtonFindClick();
    void ButtonClearClick();
    void GridGroupsSelect();
    void ButtonDeleteMailClick();
    void ButtonDeleteMessageClick();

private:
    QTabWidget* PageControl1;
    QTableWidget* GridGroups;     // 学期, 班别, 考试名名称, 科目, scoretotal
    QTableWidget* GridScores;     // the selected group's score rows
    QPushButton* ButtonFind;      // 查找
    QPushButton* ButtonClear;     // 清除
    QLabel* LabelResult;
    QLineEdit* EditMailId;        // 邮件ID
    QPushButton* ButtonDeleteMail;
    QLineEdit* EditMessageId;     // 短信ID
    QPushButton* ButtonDeleteMessage;
    Session& s_;
    Prompter& p_;
    Cleanup svc_;
    QList<ScoreGroup> groups_;
};

}  // namespace oa

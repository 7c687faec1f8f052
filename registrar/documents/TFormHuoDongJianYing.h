#pragma once
#include "registrar/documents/PhotoUpload.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace oa {

// "活动剪影批量上传": pick a photo report, add JPEG or bitmap files, drag them into order and upload them all
// at one width with one caption.
class TFormHuoDongJianYing : public QWidget {
    Q_OBJECT
public:
    TFormHuoDongJianYing(Session& s, Prompter& p, QWidget* parent = nullptr);

    void FormShow();
    void ComboBoxTitleChange();
    void bntAddPictureClick();
    void Button1Click();
    // Adds files as the dialog would hand them over (type check included).
    void addPictures(const QStringList& files);
    QStringList pictures() const;
    // Moves the picture at from to position to and keeps it selected (what dragging does).
    void movePicture(int from, int to);
    // The height of the main window, which the panel follows (its own height when there is no main window).
    void setMainHeight(std::function<int()> f) { mainHeight_ = std::move(f); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void placePanel();

    // The window's controls; tests find them by object name.
    QWidget* Panel1;
    QComboBox* ComboBoxTitle;     // 活动剪影主题
    QPushButton* bntAddPicture;   // 选择图片
    QListWidget* CheckListBox1;   // the pictures, in upload order
    QComboBox* ComboBoxWidth;     // 1024, 1280 or any whole number
    QLineEdit* EditShuoMing;      // 批量说明
    QPushButton* Button1;         // 上传以上图片文件
    QProgressBar* ProgressBar1;


    PhotoUpload svc_;
    Prompter& p_;
    QList<PhotoTheme> themes_;
    bool busy_ = false;
    std::function<int()> mainHeight_;
};

}  // namespace oa

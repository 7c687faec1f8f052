#pragma once
#include "registrar/documents/DocumentExport.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace oa {

class Prompter;
class Session;

// The four export windows work alike: two selectors, "导出到文件夹" and a progress bar on a centred panel.
// Each kind is a class of its own so the windows keep the names the office knows them by.
class TFormDocumentExport : public QWidget {
    Q_OBJECT
public:
    TFormDocumentExport(DocumentKind kind, Session& s, Prompter& p, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click();
    void ButtonOpenFolderClick();
    bool busy() const { return busy_; }
    QString lastFolder() const { return lastFolder_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildPanel(const DocumentExportKind& d);

    // The window's controls; tests find them by object name.
    QWidget* Panel1;
    QLabel* Label1;
    QComboBox* ComboBox1;      // 学期
    QLabel* Label2;
    QComboBox* ComboBox2;      // 类别 or 年级
    QPushButton* Button1;      // 导出到文件夹
    QPushButton* ButtonOpenFolder;
    QProgressBar* ProgressBar1;
    DocumentKind kind_;
    Session& s_;
    Prompter& p_;
    bool busy_ = false;
    QString lastFolder_;
};

class TFormTeacherFile : public TFormDocumentExport {
    Q_OBJECT
public:
    TFormTeacherFile(Session& s, Prompter& p, QWidget* parent = nullptr)
        : TFormDocumentExport(DocumentKind::Teacher, s, p, parent) {}
};

class TFormBuMenFiles : public TFormDocumentExport {
    Q_OBJECT
public:
    TFormBuMenFiles(Session& s, Prompter& p, QWidget* parent = nullptr)
        : TFormDocumentExport(DocumentKind::Department, s, p, parent) {}
};

class TFormYinShuaFile : public TFormDocumentExport {
    Q_OBJECT
public:
    TFormYinShuaFile(Session& s, Prompter& p, QWidget* parent = nullptr)
        : TFormDocumentExport(DocumentKind::Printing, s, p, parent) {}
};

class TFormBeiKeFile : public TFormDocumentExport {
    Q_OBJECT
public:
    TFormBeiKeFile(Session& s, Prompter& p, QWidget* parent = nullptr)
        : TFormDocumentExport(DocumentKind::LessonPlan, s, p, parent) {}
};

}  // namespace oa

#pragma once
#include "common/ui/Prompter.h"

class QFileDialog;
class QWidget;

namespace oa {

// The title of a message box: the caption given, or "提示" — never the program's name.
QString messageBoxTitle(const QString& caption);

// The Prompter a person answers: Qt's message boxes, input boxes and file dialogs.
class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* p) { parent_ = p; }
    void message(const QString& caption, const QString& text, Icon icon) override;
    bool question(const QString& caption, const QString& text) override;
    bool confirm(const QString& caption, const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial,
                                 bool password) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& suggested) override;
    QString folder(const QString& caption) override;
    int choose(const QString& caption, const QString& text, const QStringList& buttons) override;
    QStringList openFiles(const QString& caption, const QString& filter) override;
    QString saveFileAs(const QString& caption, const QStringList& filters, const QString& suggested,
                       int* chosen) override;

    // Every file dialog of the programs is made here: Qt's own (not the platform's) dialog that names files
    // by their names only. The caller owns it.
    static QFileDialog* makeFileDialog(QWidget* parent, const QString& caption, const QString& folder = QString(),
                                       const QString& filter = QString());

private:
    QWidget* parent_;
};

}  // namespace oa

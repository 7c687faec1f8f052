#pragma once
#include "common/ui/Prompter.h"

class QWidget;

namespace oa {

// The Prompter a person answers: Qt's message boxes, input boxes and file dialogs.
class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* p) { parent_ = p; }
    void message(const QString& caption, const QString& text, Icon icon) override;
    bool question(const QString& caption, const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial,
                                 bool password) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& filter, const QString& suggested) override;
    QString folder(const QString& caption) override;
    int choose(const QString& caption, const QString& text, const QStringList& buttons) override;
    QStringList openFiles(const QString& caption, const QString& filter) override;
    QString saveFileAs(const QString& caption, const QStringList& filters, const QString& suggested,
                       int* chosen) override;

private:
    QWidget* parent_;
};

}  // namespace oa

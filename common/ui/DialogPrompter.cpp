#include "common/ui/DialogPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace oa {

namespace {
QMessageBox::Icon qtIcon(Prompter::Icon i)
{
    switch (i) {
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Error: return QMessageBox::Critical;
    case Prompter::Icon::Question: return QMessageBox::Question;
    case Prompter::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

QString messageBoxTitle(const QString& caption) { return caption.isEmpty() ? QStringLiteral("提示") : caption; }

void DialogPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(qtIcon(icon), messageBoxTitle(caption), text,
                    QMessageBox::Ok, parent_);
    box.exec();
}

bool DialogPrompter::confirm(const QString& caption, const QString& text)
{
    return QMessageBox::question(parent_, messageBoxTitle(caption), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool DialogPrompter::question(const QString& caption, const QString& text)
{
    return QMessageBox::question(parent_, messageBoxTitle(caption), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<QString> DialogPrompter::input(const QString& caption, const QString& label, const QString& initial,
                                             bool password)
{
    bool ok = false;
    const QString v = QInputDialog::getText(parent_, caption, label, password ? QLineEdit::Password : QLineEdit::Normal,
                                            initial, &ok);
    if (!ok) return std::nullopt;
    return v;
}

QString DialogPrompter::openFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, QString(), filter);
}

QString DialogPrompter::saveFile(const QString& caption, const QString& filter, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent_, caption, suggested, filter);
}

QString DialogPrompter::folder(const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent_, caption);
}

}  // namespace oa

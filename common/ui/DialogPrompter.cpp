#include "common/ui/DialogPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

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

void DialogPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(qtIcon(icon), caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                    QMessageBox::Ok, parent_);
    box.exec();
}

bool DialogPrompter::question(const QString& caption, const QString& text)
{
    return QMessageBox::question(parent_, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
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

int DialogPrompter::choose(const QString& caption, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                    QMessageBox::NoButton, parent_);
    QList<QAbstractButton*> added;
    for (const QString& b : buttons) added << box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

QStringList DialogPrompter::openFiles(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent_, caption, QString(), filter);
}

QString DialogPrompter::saveFileAs(const QString& caption, const QStringList& filters, const QString& suggested,
                                   int* chosen)
{
    QString selected = filters.value(0);
    const QString path = QFileDialog::getSaveFileName(parent_, caption, suggested, filters.join(QStringLiteral(";;")),
                                                      &selected);
    if (chosen) *chosen = std::max(0, int(filters.indexOf(selected)));
    return path;
}

}  // namespace oa

/*
 * Implements the Prompter questions with Qt's modal message boxes, input boxes and file dialogs,
 * each parented to parent_. Every file dialog is made by makeFileDialog, which forces Qt's own
 * dialog and a shared icon provider that judges files by name alone. runFileDialog then sets the
 * mode, filters and suggested name, runs the dialog and returns the chosen paths with the selected
 * filter. A cancelled dialog gives an empty string or list, and choose gives -1 when the click is
 * not one of the given buttons.
 */
#include "common/ui/DialogPrompter.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QFileDialog>
#include <memory>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace oa {

namespace {
// Error maps to Qt's Critical; None, or any value the switch does not name, falls through to
// NoIcon.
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
    // A single OK button; exec blocks until the box is dismissed, and its result is ignored.
    QMessageBox box(qtIcon(icon), messageBoxTitle(caption), text,
                    QMessageBox::Ok, parent_);
    box.exec();
}

bool DialogPrompter::confirm(const QString& caption, const QString& text)
{
    // Yes is the default, so Enter confirms; closing the box or answering No gives false.
    return QMessageBox::question(parent_, messageBoxTitle(caption), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool DialogPrompter::question(const QString& caption, const QString& text)
{
    // Unlike confirm, No is the default, so a stray Enter answers false.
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
    // ok is false only on cancel, so cancel gives nullopt while an accepted empty field gives an
    // empty string.
    if (!ok) return std::nullopt;
    return v;
}

namespace {

// The file dialogs name files by their names only. Qt's own icon provider (and a platform's native dialog)
// opens each listed file to guess its type from the contents; on Linux closing such a descriptor drops every
// POSIX lock this process holds on that file, and a dialog opened on the folder of an SQLite database would
// take the database's locks away from the Session, letting another writer corrupt it.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        // Chosen from the style by kind alone; Folder, Drive and Computer get their own icons and
        // every other kind gets the file icon.
        return QApplication::style()->standardIcon(type == Folder ? QStyle::SP_DirIcon
                                                   : type == Drive ? QStyle::SP_DriveHDIcon
                                                   : type == Computer ? QStyle::SP_ComputerIcon
                                                                      : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo& info) const override
    {
        // Only isDir is asked of the file, so its contents are never opened.
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir()) return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        // Derived from the suffix alone: "report.pdf" gives "PDF 文件", and a name without a suffix
        // gives "文件".
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// Both fields stay empty when the dialog is cancelled.
struct DialogAnswer {
    QStringList files;
    QString nameFilter;
};

DialogAnswer runFileDialog(QWidget* parent, const QString& caption, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                           const QStringList& filters, const QString& selected)
{
    // makeFileDialog hands ownership to the caller, so unique_ptr deletes the dialog on every
    // return, including cancel.
    std::unique_ptr<QFileDialog> d(DialogPrompter::makeFileDialog(parent, caption));
    d->setFileMode(mode);
    d->setAcceptMode(accept);
    // While a folder is picked, files are hidden.
    if (mode == QFileDialog::Directory) d->setOption(QFileDialog::ShowDirsOnly, true);
    if (!filters.isEmpty()) d->setNameFilters(filters);
    if (!selected.isEmpty()) d->selectFile(selected);
    // Cancel and an acceptance with nothing selected both give the empty answer.
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) return {};
    return {d->selectedFiles(), d->selectedNameFilter()};
}

QStringList filterList(const QString& filter)
{
    // "表格 (*.xls);;所有文件 (*)" gives two filters; an empty string gives none, and the dialog keeps
    // its default.
    return filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;"));
}

}  // namespace

QFileDialog* DialogPrompter::makeFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter)
{
    // Static so it outlives every dialog that points at it; one instance serves them all.
    static NameOnlyIconProvider provider;
    auto* d = new QFileDialog(parent, caption, folder);
    // The platform's dialog would not use this provider and would read the files itself.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setIconProvider(&provider);
    if (!filter.isEmpty()) d->setNameFilters(filterList(filter));
    return d;
}

QString DialogPrompter::openFile(const QString& caption, const QString& filter)
{
    return runFileDialog(parent_, caption, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, filterList(filter), QString())
        .files.value(0);
}

QString DialogPrompter::saveFile(const QString& caption, const QString& filter, const QString& suggested)
{
    return runFileDialog(parent_, caption, QFileDialog::AnyFile, QFileDialog::AcceptSave, filterList(filter), suggested)
        .files.value(0);
}

QString DialogPrompter::folder(const QString& caption)
{
    return runFileDialog(parent_, caption, QFileDialog::Directory, QFileDialog::AcceptOpen, {}, QString()).files.value(0);
}

int DialogPrompter::choose(const QString& caption, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, messageBoxTitle(caption), text,
                    QMessageBox::NoButton, parent_);
    QList<QAbstractButton*> added;
    // The buttons are added in the given order, so ["是","否","取消"] with 否 clicked returns 1.
    for (const QString& b : buttons) added << box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

QStringList DialogPrompter::openFiles(const QString& caption, const QString& filter)
{
    return runFileDialog(parent_, caption, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, filterList(filter), QString()).files;
}

QString DialogPrompter::saveFileAs(const QString& caption, const QStringList& filters, const QString& suggested,
                                   int* chosen)
{
    const DialogAnswer a = runFileDialog(parent_, caption, QFileDialog::AnyFile, QFileDialog::AcceptSave, filters, suggested);
    // indexOf gives -1 when cancelled or when the selected filter is not in the list; that is
    // clamped to 0, so the first filter is reported.
    if (chosen) *chosen = std::max(0, int(filters.indexOf(a.nameFilter)));
    return a.files.value(0);
}

}  // namespace oa

#include "common/ui/Prompter.h"

#include <QTextStream>
#include <cstdio>

namespace oa {


QVariant ScriptedPrompter::take() { return answers_.isEmpty() ? QVariant() : answers_.takeFirst(); }

void ScriptedPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    shown_.append({Shown::Message, caption, text, icon});
}

bool ScriptedPrompter::question(const QString& caption, const QString& text)
{
    shown_.append({Shown::Question, caption, text, Icon::Question});
    const QVariant v = take();
    return v.isValid() && v.toBool();
}

bool ScriptedPrompter::confirm(const QString& caption, const QString& text)
{
    shown_.append({Shown::Question, caption, text, Icon::Question, true});
    const QVariant v = take();
    return v.isValid() && v.toBool();
}

std::optional<QString> ScriptedPrompter::input(const QString& caption, const QString& label, const QString&, bool)
{
    shown_.append({Shown::Input, caption, label, Icon::None});
    const QVariant v = take();
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QString ScriptedPrompter::openFile(const QString& caption, const QString&)
{
    shown_.append({Shown::OpenFile, caption, QString(), Icon::None});
    return take().toString();
}

QString ScriptedPrompter::saveFile(const QString& caption, const QString&, const QString&)
{
    shown_.append({Shown::SaveFile, caption, QString(), Icon::None});
    return take().toString();
}

QString ScriptedPrompter::folder(const QString& caption)
{
    shown_.append({Shown::Folder, caption, QString(), Icon::None});
    return take().toString();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown& s : shown_) out << s.text;
    return out;
}

void ConsolePrompter::message(const QString& caption, const QString& text, Icon)
{
    QTextStream out(stdout);
    out << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text << Qt::endl;
}

bool ConsolePrompter::question(const QString& caption, const QString& text)
{
    QTextStream out(stdout);
    out << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text
        << (yes_ ? QStringLiteral(" [是]") : QStringLiteral(" [否]")) << Qt::endl;
    return yes_;
}

}  // namespace oa

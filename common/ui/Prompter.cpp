/*
 * Prompter's fallback versions of the richer prompts, built from its simpler virtuals, followed by
 * two implementations. ScriptedPrompter records every prompt in shown_ before it takes the next
 * queued answer, so a test can check both what was asked and what came back. ConsolePrompter
 * writes to stdout and gives each question the same fixed answer.
 */
#include "common/ui/Prompter.h"

#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace oa {

// The button list is not used: Yes becomes index 0 and No becomes index 1, so a three-button
// caller can never get 2 back from this fallback.
int Prompter::choose(const QString& caption, const QString& text, const QStringList&)
{
    return question(caption, text) ? 0 : 1;
}

QStringList Prompter::openFiles(const QString& caption, const QString& filter)
{
    // An empty path means the dialog was cancelled, and it becomes an empty list rather than a
    // list holding one empty string.
    const QString one = openFile(caption, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QString Prompter::saveFileAs(const QString& caption, const QStringList& filters, const QString& suggested, int* chosen)
{
    // The fallback offers all filters in one dialog, so it always reports the first filter as the
    // one chosen.
    if (chosen) *chosen = 0;
    return saveFile(caption, filters.join(QStringLiteral(";;")), suggested);
}

// Once the queue runs out, every prompt gets an invalid QVariant, which each caller below treats
// as No, Cancel or a closed box.
QVariant ScriptedPrompter::take() { return answers_.isEmpty() ? QVariant() : answers_.takeFirst(); }

void ScriptedPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    shown_.append({Shown::Message, caption, text, icon});
}

bool ScriptedPrompter::question(const QString& caption, const QString& text)
{
    shown_.append({Shown::Question, caption, text, Icon::Question});
    const QVariant v = take();
    // A missing answer counts as No, as does any answer that does not convert to true.
    return v.isValid() && v.toBool();
}

std::optional<QString> ScriptedPrompter::input(const QString& caption, const QString& label, const QString&, bool)
{
    shown_.append({Shown::Input, caption, label, Icon::None});
    const QVariant v = take();
    // Only an invalid answer means Cancel; an empty QString answer still counts as accepted input.
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

QString ScriptedPrompter::openFile(const QString& caption, const QString&)
{
    shown_.append({Shown::OpenFile, caption, QString(), Icon::None});
    // toString() of an invalid answer is empty, which callers read as a cancelled dialog.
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

int ScriptedPrompter::choose(const QString& caption, const QString& text, const QStringList& buttons)
{
    shown_.append({Shown::Choice, caption, text, Icon::Question});
    const QVariant v = take();
    if (!v.isValid()) return -1;
    // A text answer is matched against the button texts. With buttons {"保存","放弃","取消"}, the answer
    // "放弃" gives 1 and an unknown text gives -1.
    if (v.metaType().id() == QMetaType::QString) return int(buttons.indexOf(v.toString()));
    const int i = v.toInt();
    // An index outside the buttons counts as a closed box. With three buttons, 5 gives -1 and 2
    // gives 2.
    return i >= 0 && i < buttons.size() ? i : -1;
}

QStringList ScriptedPrompter::openFiles(const QString& caption, const QString&)
{
    shown_.append({Shown::OpenFile, caption, QString(), Icon::None});
    const QVariant v = take();
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList();
    // A plain path, or a list given as a single QString, becomes a one-element list; an empty or
    // missing answer becomes an empty list.
    return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
}

QString ScriptedPrompter::saveFileAs(const QString& caption, const QStringList& filters, const QString&, int* chosen)
{
    shown_.append({Shown::SaveFile, caption, QString(), Icon::None});
    const QVariant v = take();
    if (chosen) *chosen = 0;
    if (v.metaType().id() == QMetaType::QStringList) {
        const QStringList pair = v.toStringList();
        // A file-type text not in filters gives indexOf -1, which is raised to 0 so *chosen stays
        // a valid index.
        if (chosen && pair.size() > 1) *chosen = std::max(0, int(filters.indexOf(pair.at(1))));
        return pair.value(0);
    }
    return v.toString();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    // Only the text is collected, not the caption, so wasShown() matches on text alone.
    for (const Shown& s : shown_) out << s.text;
    return out;
}

void ConsolePrompter::message(const QString& caption, const QString& text, Icon)
{
    QTextStream out(stdout);
    // The caption is omitted, together with its colon, when empty: show() passes an empty caption.
    out << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text << Qt::endl;
}

bool ConsolePrompter::question(const QString& caption, const QString& text)
{
    QTextStream out(stdout);
    // The bracket prints the answer being assumed, since no one is there to type one.
    out << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text
        << (yes_ ? QStringLiteral(" [是]") : QStringLiteral(" [否]")) << Qt::endl;
    return yes_;
}

}  // namespace oa

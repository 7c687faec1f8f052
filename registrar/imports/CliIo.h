#pragma once
#include "common/ui/Prompter.h"
#include "registrar/imports/ImportPipeline.h"

#include <QTextStream>

namespace oa {

// Messages go where a person at a terminal reads them: errors to stderr, the rest to stdout. The
// confirmation is given by --save itself.
class CliPrompter : public Prompter {
public:
    CliPrompter(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    void message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error) err_ << (caption.isEmpty() ? QString() : caption + QStringLiteral("：")) << text << Qt::endl;
        else out_ << text << Qt::endl;
    }
    bool question(const QString&, const QString& text) override
    {
        out_ << text << QStringLiteral(" [是]") << Qt::endl;
        return true;
    }
    std::optional<QString> input(const QString&, const QString&, const QString& initial, bool) override { return initial; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&) override { return {}; }

private:
    QTextStream& out_;
    QTextStream& err_;
};

// The result list, printed as it grows.
class CliObserver : public ImportObserver {
public:
    explicit CliObserver(QTextStream& out) : out_(out) {}
    void resultsReset(const QStringList& lines) override
    {
        for (const QString& l : lines) out_ << l << Qt::endl;
    }
    void resultAdded(const QString& line) override { out_ << line << Qt::endl; }

private:
    QTextStream& out_;
};

}  // namespace oa

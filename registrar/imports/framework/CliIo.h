#pragma once
#include "common/ui/Prompter.h"
#include "registrar/imports/framework/ImportPipeline.h"

#include <QTextStream>
#include <functional>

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

// The steps of one headless import. Each returns 0 to go on, or the exit status to stop with.
struct HeadlessSteps {
    std::function<int()> load;       // optional
    std::function<int()> check;      // optional
    std::function<void()> notSaved;  // optional: what a run without --save says after a clean check
    std::function<int()> save;       // the exit status of the save
};

// The one road of every headless import: load, check, and with --save the login record and then the save.
// A save without a login still leaves a trail: the operating-system user and the computer go into the login
// record (type "命令行导入"), as a window login would; a check alone writes nothing.
int runHeadlessImport(Session& s, bool saving, const HeadlessSteps& steps);

}  // namespace oa

/*
 * Builds the sample-sheet help pages from the sample-sheet list and routes requests to show one.
 * importHelpPages and createImportHelpPage both scan sampleSheets() for entries that carry a
 * help-page caption. A page shows the sheet's text as a read-only grid with lettered columns,
 * followed by its numbered notes. showImportHelp uses the installed opener when there is one;
 * otherwise it reuses a single fallback window and replaces its contents on each call.
 * registerImportHelpPages gives every page's factory to TFHelp and then installs TFHelp::open as
 * the opener.
 */
#include "registrar/base/HelpPages.h"

#include "registrar/base/TFHelp.h"
#include "registrar/imports/samples/SampleSheets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace oa {

namespace {

// Function-local static, so the opener exists on first use whatever the initialisation order; it
// stays empty until setImportHelpOpener is called.
HelpOpener& opener()
{
    static HelpOpener o;
    return o;
}

// Zero-based index to spreadsheet letters in bijective base 26. Example: c=27 becomes 28, giving
// 'B', then c=1 gives 'A' prepended, so the result is "AB"; c=0 gives "A".
QString columnLetter(int c)
{
    QString s;
    for (++c; c > 0; c = (c - 1) / 26) s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

}  // namespace

QStringList importHelpPages()
{
    QStringList pages;
    for (const SampleSheet& s : sampleSheets())
        if (!s.helpPage.isEmpty()) pages << s.helpPage;
    return pages;
}

QWidget* createImportHelpPage(const QString& page, QWidget* parent)
{
    const SampleSheet* sample = nullptr;
    // No break: if several sheets share a caption, the last one is used.
    for (const SampleSheet& s : sampleSheets())
        if (s.helpPage == page) sample = &s;
    if (!sample) return nullptr;

    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("HelpPage"));
    auto* v = new QVBoxLayout(w);
    auto* title = new QLabel(QStringLiteral("<b>%1</b>　（%2）").arg(page.toHtmlEscaped(), sample->title.toHtmlEscaped()), w);
    v->addWidget(title);

    // The sheet as a spreadsheet shows it: lettered columns, numbered rows.
    const QList<QStringList> text = sampleText(*sample);
    // The widest row sets the column count, so ragged rows fit and shorter rows leave trailing
    // cells empty.
    int columns = 0;
    for (const QStringList& r : text) columns = std::max(columns, int(r.size()));
    auto* table = new QTableWidget(int(text.size()), columns, w);
    table->setObjectName(QStringLiteral("SampleTable"));
    QStringList letters;
    for (int c = 0; c < columns; ++c) letters << columnLetter(c);
    table->setHorizontalHeaderLabels(letters);
    for (int r = 0; r < text.size(); ++r)
        for (int c = 0; c < text[r].size(); ++c) {
            auto* item = new QTableWidgetItem(text[r][c]);
            item->setTextAlignment(Qt::AlignCenter);
            // Enabled only, so cells can be neither selected nor edited.
            item->setFlags(Qt::ItemIsEnabled);
            table->setItem(r, c, item);
        }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setMinimumSectionSize(60);
    v->addWidget(table, 1);

    auto* notes = new QLabel(w);
    notes->setObjectName(QStringLiteral("SampleNotes"));
    notes->setWordWrap(true);
    notes->setTextFormat(Qt::PlainText);
    QStringList numbered;
    // Notes are numbered from 1; plain-text format keeps their text from being read as markup.
    for (int i = 0; i < sample->notes.size(); ++i) numbered << QStringLiteral("%1、%2").arg(i + 1).arg(sample->notes[i]);
    notes->setText(QStringLiteral("说明：\n") + numbered.join(QLatin1Char('\n')));
    v->addWidget(notes);
    return w;
}

void setImportHelpOpener(HelpOpener o) { opener() = std::move(o); }

void showImportHelp(const QString& page)
{
    if (opener()) {
        opener()(page);
        return;
    }
    // The QPointer turns null once the window deletes itself on close, so the next call makes a
    // new one.
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("帮助"));
        window->resize(820, 480);
        new QVBoxLayout(window);
    }
    QLayout* l = window->layout();
    // The previous page is deleted before the new one is added; an unknown page leaves the window
    // empty but still shown.
    while (QLayoutItem* item = l->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (QWidget* p = createImportHelpPage(page, window)) l->addWidget(p);
    window->show();
    window->raise();
}

void registerImportHelpPages()
{
    for (const QString& page : importHelpPages())
        TFHelp::registerPage(page, [page](QWidget* parent) { return createImportHelpPage(page, parent); });
    setImportHelpOpener([](const QString& page) { TFHelp::open(page); });
}

}  // namespace oa

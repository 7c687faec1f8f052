/*
 * Builds the shared export window for one DocumentKind. The kind's description sets the caption,
 * object name, selector labels, and which varset lists fill the two combo boxes. Button1Click
 * passes the two selections to a DocumentExport run, which drives the progress bar through its
 * callbacks, and remembers the folder for ButtonOpenFolder. busy_ guards the run against a second
 * click and against closing, because the progress callback lets events through.
 */
#include "registrar/documents/TFormDocumentExport.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/base/ListHelpers.h"
#include "registrar/base/MainHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace oa {

TFormDocumentExport::TFormDocumentExport(DocumentKind kind, Session& s, Prompter& p, QWidget* parent)
    : QWidget(parent), kind_(kind), s_(s), p_(p)
{
    const DocumentExportKind& d = documentExportKind(kind);
    setObjectName(d.formName);
    setWindowTitle(d.caption);
    useMainColour(this);

    buildPanel(d);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ButtonOpenFolder, &QPushButton::clicked, this, [this] { ButtonOpenFolderClick(); });
    // A database error while filling the lists is shown, and the window stays open with whatever
    // had been filled.
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormDocumentExport::buildPanel(const DocumentExportKind& d)
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(Panel1);
    Label1 = new QLabel(d.label1 + QStringLiteral("："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, so a value not in the varset list can be typed; it is passed on as currentText.
    ComboBox1->setEditable(true);
    ComboBox1->setMinimumWidth(180);
    Label2 = new QLabel(d.label2 + QStringLiteral("："), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setMinimumWidth(180);
    Button1 = new QPushButton(QStringLiteral("导出到文件夹"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    ButtonOpenFolder = new QPushButton(QStringLiteral("打开文件夹"), Panel1);
    ButtonOpenFolder->setObjectName(QStringLiteral("ButtonOpenFolder"));
    // Stays disabled until an export has written at least one file.
    ButtonOpenFolder->setEnabled(false);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    ProgressBar1->setMinimumWidth(360);
    g->addWidget(Label1, 0, 0);
    g->addWidget(ComboBox1, 0, 1);
    g->addWidget(Label2, 1, 0);
    g->addWidget(ComboBox2, 1, 1);
    g->addWidget(Button1, 2, 0);
    g->addWidget(ButtonOpenFolder, 2, 1);
    g->addWidget(ProgressBar1, 3, 0, 1, 2);
}

void TFormDocumentExport::FormShow()
{
    const DocumentExportKind& d = documentExportKind(kind_);
    FillVarList(s_, d.key1, ComboBox1);
    FillVarList(s_, d.key2, ComboBox2);
    // Appended after the varset values, so it becomes the last entry of the second list.
    if (d.addsAdministration) ComboBox2->addItem(QStringLiteral("行政"));
}

void TFormDocumentExport::Button1Click()
{
    // processEvents in the progress callback can deliver another click while the run is still
    // going; busy_ makes that click do nothing.
    if (busy_) return;
    busy_ = true;
    Button1->setEnabled(false);
    DocumentExport exporter(s_, p_);
    try {
        // The maximum is at least 1 because a QProgressBar with a maximum of 0 shows a busy
        // indicator when nothing is found.
        const auto r = exporter.run(
            kind_, ComboBox1->currentText(), ComboBox2->currentText(),
            [this](int n) { ProgressBar1->setMaximum(std::max(1, n)); },
            [this](int k) {
                ProgressBar1->setValue(k);
                QApplication::processEvents();
            });
        // A run that wrote nothing keeps the previous folder, if there was one, and leaves the
        // button's state unchanged.
        if (!r.folder.isEmpty() && r.written > 0) {
            lastFolder_ = r.folder;
            ButtonOpenFolder->setEnabled(true);
        }
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // These resets also run after a database error, so the window is usable again.
    ProgressBar1->setValue(0);
    Button1->setEnabled(true);
    busy_ = false;
}

void TFormDocumentExport::ButtonOpenFolderClick()
{
    if (!lastFolder_.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(lastFolder_));
}

void TFormDocumentExport::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centrePanel(this, Panel1);
}

void TFormDocumentExport::closeEvent(QCloseEvent* e)
{
    // The export processes window messages between documents; the window stays until it is done.
    if (busy_) e->ignore();
    else e->accept();
}

}  // namespace oa

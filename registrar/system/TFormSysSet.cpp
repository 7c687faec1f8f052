/*
 * Builds the system-settings dialog from three tabs and forwards every action to SystemSettings,
 * reporting any DbError through the Prompter. The initialisation tab and the other-settings tab
 * are added at construction. The SQL console tab is also built then, but it is added only when
 * ButtonCodeClick accepts the matching code, and FormShow removes it again at each showing.
 * refreshState is the one place that reads the initialisation marker and the stored option back
 * into ButtonInit and CheckBoxOption. It runs on showing, on window activation, on returning to
 * the first tab and after actions that change either value.
 */
#include "registrar/system/TFormSysSet.h"

#include "common/db/Session.h"
#include "common/ui/FormDialog.h"
#include "common/ui/GridColumns.h"
#include "common/ui/Prompter.h"
#include "registrar/system/DbNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace oa {

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and stored in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

TFormSysSet::TFormSysSet(Session& s, Prompter& p, const QString& runner, QWidget* parent)
    : QDialog(parent), s_(s), p_(p), svc_(s, p, runner)
{
    setObjectName(QStringLiteral("TFormSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));
    resize(760, 520);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildInitTab(), QStringLiteral("系统初始化"));
    PageControl1->addTab(buildOtherTab(), QStringLiteral("系统其它设置"));
    TabSheet3 = buildSqlTab();   // added only after its code
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    // Must come after all three build functions, because it connects widgets that each of them
    // creates, ButtonExec included.
    connectHandlers();
    // Enter presses the focused button and nothing else; the code field's Enter is its 确定.
    FormDialog::plainButtons(this);
}

QWidget* TFormSysSet::buildInitTab()
{
    TabSheet1 = named(new QWidget, "TabSheet1");
    auto* v1 = new QVBoxLayout(TabSheet1);
    auto* types = new QHBoxLayout;
    types->addWidget(new QLabel(QStringLiteral("学校类别:"), TabSheet1));
    CheckBox1 = named(new QCheckBox(QStringLiteral("小学"), TabSheet1), "CheckBox1");
    CheckBox2 = named(new QCheckBox(QStringLiteral("初中"), TabSheet1), "CheckBox2");
    // 初中 is the default school type; FormShow can add ticks from stored options but never removes
    // this one.
    CheckBox2->setChecked(true);
    CheckBox3 = named(new QCheckBox(QStringLiteral("高中"), TabSheet1), "CheckBox3");
    types->addWidget(CheckBox1);
    types->addWidget(CheckBox2);
    types->addWidget(CheckBox3);
    types->addStretch(1);
    v1->addLayout(types);
    ButtonInit = named(new QPushButton(QStringLiteral("系统初始化"), TabSheet1), "ButtonInit");
    v1->addWidget(ButtonInit, 0, Qt::AlignLeft);
    MemoResult = named(new QPlainTextEdit(TabSheet1), "MemoResult");
    MemoResult->setReadOnly(true);
    v1->addWidget(MemoResult, 1);
    return TabSheet1;
}

QWidget* TFormSysSet::buildOtherTab()
{
    TabSheet2 = named(new QWidget, "TabSheet2");
    auto* v2 = new QVBoxLayout(TabSheet2);
    // Shown as a link so that clicking it emits linkActivated; the target itself is not used.
    LabelNoInit = named(new QLabel(QStringLiteral("<a href=\"#\">不再初始化</a>"), TabSheet2), "LabelNoInit");
    v2->addWidget(LabelNoInit, 0, Qt::AlignLeft);
    auto* code = new QHBoxLayout;
    EditCode = named(new QLineEdit(TabSheet2), "EditCode");
    EditCode->setEchoMode(QLineEdit::Password);
    ButtonCode = named(new QPushButton(QStringLiteral("确定"), TabSheet2), "ButtonCode");
    code->addWidget(EditCode);
    code->addWidget(ButtonCode);
    code->addStretch(1);
    v2->addLayout(code);
    PanelBanner = named(new QWidget(TabSheet2), "PanelBanner");
    auto* fb = new QFormLayout(PanelBanner);
    EditCompany = named(new QLineEdit(PanelBanner), "EditCompany");
    EditWebsite = named(new QLineEdit(PanelBanner), "EditWebsite");
    fb->addRow(QStringLiteral("公司名称："), EditCompany);
    fb->addRow(QStringLiteral("公司网址："), EditWebsite);
    fb->addRow(QString(), new QLabel(QStringLiteral("网址从 http://www 开始"), PanelBanner));
    ButtonSaveBanner = named(new QPushButton(QStringLiteral("保存"), PanelBanner), "ButtonSaveBanner");
    fb->addRow(QString(), ButtonSaveBanner);
    // Both maintenance panels stay hidden until ButtonCodeClick receives their code.
    PanelBanner->hide();
    v2->addWidget(PanelBanner);
    PanelOption = named(new QWidget(TabSheet2), "PanelOption");
    auto* vo = new QVBoxLayout(PanelOption);
    CheckBoxOption = named(new QCheckBox(QStringLiteral("成绩统计综合指标"), PanelOption), "CheckBoxOption");
    vo->addWidget(CheckBoxOption);
    PanelOption->hide();
    v2->addWidget(PanelOption);
    v2->addStretch(1);
    return TabSheet2;
}

QWidget* TFormSysSet::buildSqlTab()
{
    auto* tab = named(new QWidget(this), "TabSheet3");
    // The tab is parented to the dialog but sits outside any layout, so it is hidden to keep it
    // from being drawn over the dialog until addTab takes it.
    tab->hide();
    auto* v3 = new QVBoxLayout(tab);
    MemoSql = named(new QPlainTextEdit(QStringLiteral("select  * from  "), tab), "MemoSql");
    MemoSql->setMaximumHeight(110);
    v3->addWidget(MemoSql);
    auto* bar = new QHBoxLayout;
    ButtonExec = named(new QPushButton(QStringLiteral("执行"), tab), "ButtonExec");
    ComboBoxTables = named(new QComboBox(tab), "ComboBoxTables");
    ComboBoxTables->setEditable(true);
    ComboBoxTables->setMinimumWidth(200);
    bar->addWidget(ButtonExec);
    bar->addWidget(ComboBoxTables);
    LabelSqlResult = named(new QLabel(tab), "LabelSqlResult");
    bar->addWidget(LabelSqlResult, 1);
    v3->addLayout(bar);
    GridSql = named(new QTableView(tab), "GridSql");
    Navigator = named(new DbNavigator(GridSql, p_, tab), "Navigator");
    v3->addWidget(Navigator);
    v3->addWidget(GridSql, 1);
    return tab;
}

void TFormSysSet::connectHandlers()
{
    connect(ButtonInit, &QPushButton::clicked, this, [this] { ButtonInitClick(); });
    connect(LabelNoInit, &QLabel::linkActivated, this, [this] { LabelNoInitClick(); });
    connect(ButtonCode, &QPushButton::clicked, this, [this] { ButtonCodeClick(); });
    connect(EditCode, &QLineEdit::returnPressed, this, [this] { ButtonCodeClick(); });
    // clicked, not toggled: reflecting the stored state on showing writes nothing.
    connect(CheckBoxOption, &QCheckBox::clicked, this, [this] { CheckBoxOptionClick(); });
    connect(ButtonSaveBanner, &QPushButton::clicked, this, [this] { ButtonSaveBannerClick(); });
    connect(ButtonExec, &QPushButton::clicked, this, [this] { ButtonExecClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        // Only re-entering the first tab refreshes, since that tab holds ButtonInit.
        if (PageControl1->widget(i) == TabSheet1) refreshState();
    });
}

TFormSysSet::~TFormSysSet() = default;

void TFormSysSet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFormSysSet::FormShow()
{
    PageControl1->setCurrentIndex(0);
    // Each showing asks for the code again: the field is cleared and the SQL tab is removed.
    EditCode->clear();
    const int sqlTab = PageControl1->indexOf(TabSheet3);
    if (sqlTab >= 0) PageControl1->removeTab(sqlTab);
    // removeTab neither deletes nor hides the page, so it is hidden here explicitly.
    TabSheet3->hide();
    // The button stays disabled until refreshState has read the marker, and it stays disabled if
    // reading the options fails.
    ButtonInit->setEnabled(false);
    try {
        for (QCheckBox* box : findChildren<QCheckBox*>()) {
            if (box == CheckBoxOption) continue;
            const QSignalBlocker quiet(box);
            // Boxes are matched by their text; a stored option can only tick a box, and an unset
            // one leaves the current tick alone.
            if (svc_.optionOn(box->text())) box->setChecked(true);
        }
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    refreshState();
}

void TFormSysSet::refreshState()
{
    try {
        ButtonInit->setEnabled(svc_.initialisable());
        // The option box shows the stored state either way (another desktop may have switched it off).
        const QSignalBlocker quiet(CheckBoxOption);
        CheckBoxOption->setChecked(svc_.optionOn(CheckBoxOption->text()));
    } catch (const DbError& e) {
        // A failed read leaves initialisation unavailable rather than enabled on stale state.
        ButtonInit->setEnabled(false);
        p_.error(e.message());
    }
}

bool TFormSysSet::event(QEvent* e)
{
    // Back from another window (or another program): the other desktops may have changed the marker.
    if (e->type() == QEvent::WindowActivate) refreshState();
    return QDialog::event(e);
}

void TFormSysSet::ButtonInitClick()
{
    SchoolTypes types;
    types.primary = CheckBox1->isChecked();
    types.junior = CheckBox2->isChecked();
    types.senior = CheckBox3->isChecked();
    SystemSettings::InitResult r;
    try {
        // r.deleted pairs each table name with its deleted row count, and r.missing lists the
        // tables that were absent.
        r = svc_.initialise(types);
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    if (!r.done) {
        // When initialisation is not done, the state is re-read so the button matches the current
        // marker.
        refreshState();
        return;
    }
    QStringList lines;
    int total = 0;
    for (const auto& d : r.deleted) {
        lines << QStringLiteral("%1：删除 %2 行").arg(d.first).arg(d.second);
        total += d.second;
    }
    // The total goes first; for example, deletions of 5 and 0 rows give 共删除 5 行, followed by one
    // line per table.
    lines.prepend(QStringLiteral("共删除 %1 行").arg(total));
    if (!r.missing.isEmpty()) lines << QStringLiteral("数据库中没有这些表，已跳过：") + r.missing.join(QStringLiteral("、"));
    MemoResult->setPlainText(lines.join(QLatin1Char('\n')));
    // Once initialised the database is never initialised again.
    ButtonInit->setEnabled(false);
}

void TFormSysSet::LabelNoInitClick()
{
    try {
        svc_.markInitialised();
        // The marker is re-read at once, so ButtonInit follows the value just written.
        refreshState();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormSysSet::ButtonCodeClick()
{
    // panelForCode maps the typed code to one panel; any other text gives None and nothing
    // changes.
    switch (panelForCode(EditCode->text())) {
    // FormShow does not hide shown panels again, so they stay visible at later showings of this
    // dialog.
    case MaintenancePanel::Options: PanelOption->show(); break;
    case MaintenancePanel::Banner: PanelBanner->show(); break;
    case MaintenancePanel::SqlConsole:
        // The tab is added only when it is not already a tab, so entering the code again does not
        // add it twice, but the table list is reloaded each time.
        if (PageControl1->indexOf(TabSheet3) < 0) PageControl1->addTab(TabSheet3, QStringLiteral("系统数据操作"));
        try {
            ComboBoxTables->clear();
            ComboBoxTables->addItems(svc_.tableNames());
        } catch (const DbError& e) {
            // The tab stays added even if the table names cannot be read.
            p_.error(e.message());
        }
        break;
    case MaintenancePanel::None: break;
    }
}

void TFormSysSet::CheckBoxOptionClick()
{
    try {
        // Writes the box's new state after the user's click; on failure the box keeps the unsaved
        // tick until refreshState next runs.
        svc_.setOption(CheckBoxOption->text(), CheckBoxOption->isChecked());
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormSysSet::ButtonSaveBannerClick()
{
    try {
        svc_.saveBanner(EditCompany->text(), EditWebsite->text());
    } catch (const DbError& e) {
        p_.error(e.message());
        return;
    }
    // The fields are cleared only after a successful save, so a failed save keeps the typed
    // values.
    p_.show(QStringLiteral("更改成功！重启服务器IIS能显示新公司名！"));
    EditCompany->clear();
    EditWebsite->clear();
}

void TFormSysSet::ButtonExecClick()
{
    const QString sql = MemoSql->toPlainText();
    // The navigator and the grid are detached before the old model is deleted, so neither keeps a
    // pointer to it.
    Navigator->setEditable(nullptr);
    GridSql->setModel(nullptr);
    delete sqlModel_;
    sqlModel_ = nullptr;
    LabelSqlResult->clear();

    // "select * from one_table" opens the table itself, so the navigator can edit its rows.
    static const QRegularExpression wholeTable(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*;?\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Only a single bare table name matches: select * from scores; opens the table scores for
    // editing, while a where clause, join or column list goes through the plain query below.
    const auto m = wholeTable.match(sql);
    if (m.hasMatch() && s_.tableExists(m.captured(1))) {
        auto* table = new EditableTableModel(this, s_.database());
        // If opening fails, the editable model is dropped and the statement runs as a read-only
        // query instead.
        if (table->open(m.captured(1))) {
            sqlModel_ = table;
            Navigator->setEditable(table);
        } else {
            delete table;
        }
    }
    if (!sqlModel_) {
        QSqlQuery q(s_.database());
        if (!q.exec(sql)) {
            const QSqlError e = q.lastError();
            // Shows the driver's message when there is one, and the generic text otherwise.
            p_.error(e.databaseText().isEmpty() ? e.text() : e.databaseText());
            return;
        }
        if (!q.isSelect()) {
            // A statement without rows has done its work: say how much.
            LabelSqlResult->setText(QStringLiteral("执行完毕，影响 %1 行").arg(q.numRowsAffected()));
            p_.show(LabelSqlResult->text());
            return;
        }
        auto* model = new QSqlQueryModel(this);
        // The executed query moves into the model, which shows its rows read-only.
        model->setQuery(std::move(q));
        sqlModel_ = model;
    }
    GridSql->setModel(sqlModel_);
    // The console keeps its 100-pixel columns; a longer value widens its column.
    fitColumns(GridSql, 100);
    // A trailing + marks rows still to be fetched; for example, 256 rows loaded with more pending
    // shows 256+ 行.
    LabelSqlResult->setText(QStringLiteral("%1%2 行").arg(sqlModel_->rowCount()).arg(sqlModel_->canFetchMore() ? QStringLiteral("+") : QString()));
}

}  // namespace oa

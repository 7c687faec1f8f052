/*
 * Keeps a process-wide registry of help-page factories keyed by caption, together with the window
 * that shows them. Each registration gets a new generation number, and each window slot remembers
 * the generation its contents came from, so build() rebuilds a page only when its registration has
 * changed. The page list is the fixed captions followed by later-registered captions in order.
 * syncPages appends slots for new captions, and pages are built lazily when selected or opened.
 * current() tracks the newest window, which open() reuses.
 */
#include "registrar/base/TFHelp.h"

#include "common/ui/EnterPresses.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace oa {

namespace {

struct Registered {
    TFHelp::PageFactory factory;
    int generation = 0;
};

QMap<QString, Registered>& registered()
{
    static QMap<QString, Registered> pages;
    return pages;
}
QStringList& extraCaptions()
{
    static QStringList extra;
    return extra;
}
// Registrations start at 1, so generation 0 in build() means the caption has no registration.
int& generationCounter()
{
    static int g = 0;
    return g;
}
// Cleared when the window is deleted (open sets WA_DeleteOnClose), after which instance() returns
// null.
QPointer<TFHelp>& current()
{
    static QPointer<TFHelp> w;
    return w;
}

QWidget* connectionHelp(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    l->setText(QStringLiteral(
        "客户机连接不上服务器时，请依次检查：\n\n"
        "1、服务器是否已经开机，数据库服务是否已经启动。\n"
        "2、本机与服务器之间网络是否畅通（可以在命令行里 ping 服务器IP）。\n"
        "3、服务器的防火墙是否允许数据库端口（SQL Server 1433，PostgreSQL 5432）。\n"
        "4、在【设置服务器】里填写的数据服务器IP地址和密匙，应与OA主页右上方【常用工具】-【Registrar】里面显示的一致；"
        "密匙留空时使用系统默认密匙。\n"
        "5、设置成功后，请重新运行程序。"));
    l->setMargin(12);
    return l;
}

}  // namespace

QStringList TFHelp::pageCaptions()
{
    return {QStringLiteral("学生表样板"),
            QStringLiteral("班别学号姓名成绩表样板"),
            QStringLiteral("试室号样板"),
            QStringLiteral("导入教师样板"),
            QStringLiteral("工资表模板"),
            QStringLiteral("教职工表"),
            QStringLiteral("导入一个班科成绩"),
            QStringLiteral("按 学号姓名成绩样板"),
            QStringLiteral("按【学籍号】和【姓名】导入成绩"),
            QStringLiteral("导入【学籍号】"),
            QStringLiteral("按【学籍号】导入成绩"),
            QStringLiteral("按【考号】导入成绩"),
            QStringLiteral("值日值班"),
            QStringLiteral("客户机连接不上服务器"),
            QStringLiteral("按【班别】【姓名】导入成绩")};
}

void TFHelp::registerPage(const QString& caption, PageFactory factory)
{
    // An empty factory unregisters the caption. A fixed caption keeps its slot, which shows the
    // placeholder when next built.
    if (!factory) {
        registered().remove(caption);
        extraCaptions().removeAll(caption);
        return;
    }
    // Re-registering a caption replaces its factory under a new generation, which forces a
    // rebuild.
    registered().insert(caption, Registered{std::move(factory), ++generationCounter()});
    if (!pageCaptions().contains(caption) && !extraCaptions().contains(caption)) extraCaptions() << caption;
}

bool TFHelp::hasPage(const QString& caption) { return registered().contains(caption); }

TFHelp* TFHelp::instance() { return current(); }

void TFHelp::open(const QString& caption)
{
    TFHelp* w = instance();
    if (!w) {
        w = new TFHelp;
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->showPage(caption);
}

TFHelp::TFHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Registered only when absent, so a page someone registered earlier keeps priority.
    if (!registered().contains(QString::fromUtf8(kHelpConnectionPage)))
        registerPage(QString::fromUtf8(kHelpConnectionPage), connectionHelp);
    setObjectName(QStringLiteral("TFHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    auto* outer = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    outer->addLayout(h, 1);
    ListPages = new QListWidget(this);
    ListPages->setObjectName(QStringLiteral("ListPages"));
    ListPages->setFixedWidth(240);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    h->addWidget(ListPages);
    h->addWidget(Pages, 1);
    // A window of its own beside the import windows, never blocking them; it closes with its button or Escape.
    ButtonClose = new QPushButton(QStringLiteral("关闭"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    pressOnEnter(ButtonClose);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ButtonClose);
    outer->addLayout(bottom);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    resize(980, 600);
    syncPages();
    connect(ListPages, &QListWidget::currentRowChanged, this, [this](int row) {
        // Rows outside the slots, such as -1, are ignored.
        if (row < 0 || row >= slots_.size()) return;
        build(row);
        Pages->setCurrentIndex(row);
    });
    // Selecting row 0 fires the handler above, so the first page is built at once.
    ListPages->setCurrentRow(0);
    // Set last; the newest constructed window becomes the instance.
    current() = this;
}

TFHelp::~TFHelp() = default;

void TFHelp::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFHelp::syncPages()
{
    QStringList captions = pageCaptions() + extraCaptions();
    // Only appends from the current slot count; existing slots keep their position and contents.
    // Zero margins let the contents fill the holder.
    for (int i = int(slots_.size()); i < captions.size(); ++i) {
        Slot slot;
        slot.caption = captions[i];
        slot.holder = new QWidget(Pages);
        new QVBoxLayout(slot.holder);
        slot.holder->layout()->setContentsMargins(0, 0, 0, 0);
        Pages->addWidget(slot.holder);
        ListPages->addItem(slot.caption);
        slots_.append(slot);
    }
}

void TFHelp::build(int index)
{
    Slot& slot = slots_[index];
    const auto it = registered().constFind(slot.caption);
    // Example: contents built from generation 3 are kept until re-registration makes it 4, when
    // they are deleted and rebuilt. An unregistered caption yields 0, so its placeholder stays
    // until a registration appears. A new slot starts at -1 with no contents.
    const int generation = it == registered().cend() ? 0 : it->generation;
    if (slot.content && slot.generation == generation) return;
    delete slot.content;
    slot.content = nullptr;
    // A factory may return null, and the placeholder is used then.
    if (it != registered().cend()) slot.content = it->factory(slot.holder);
    if (!slot.content) {
        auto* note = new QLabel(QString::fromUtf8(kHelpPlaceholder), slot.holder);
        note->setObjectName(QStringLiteral("HelpPlaceholder"));
        note->setAlignment(Qt::AlignCenter);
        slot.content = note;
    }
    slot.generation = generation;
    slot.holder->layout()->addWidget(slot.content);
}

void TFHelp::showPage(const QString& caption)
{
    syncPages();
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i].caption != caption) continue;
        build(i);
        ListPages->setCurrentRow(i);
        Pages->setCurrentIndex(i);
        break;
    }
    const int row = ListPages->currentRow();
    // Covers an unknown caption, which leaves the current row but may still need a rebuild after a
    // new registration.
    if (row >= 0) build(row);
    // Opened from a modal dialog (the server-address dialog) the window must take input itself.
    QWidget* modal = QApplication::activeModalWidget();
    // Modality takes effect only on a hidden window, so a change hides it before showing it again.
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    show();
    raise();
    activateWindow();
}

QString TFHelp::currentPage() const
{
    // Reads the stacked widget's index rather than the list row.
    const int row = Pages->currentIndex();
    return row >= 0 && row < slots_.size() ? slots_[row].caption : QString();
}

QWidget* TFHelp::pageWidget(const QString& caption) const
{
    // Null for an unknown caption or a page not yet built.
    for (const Slot& s : slots_)
        if (s.caption == caption) return s.content;
    return nullptr;
}

}  // namespace oa

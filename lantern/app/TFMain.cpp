/*
 * Builds the frameless main window: counter strip, title bar, colleague search, groups and grid,
 * the affair and timetable area, the button row, menus and, when the platform has one, a tray
 * icon. connectCore() ties the window to LanternCore's signals and puts the login and server
 * dialogs into the core's hooks. attachNotifier() adds the Notifier's counter, affair, lesson and
 * reminder signals. Every way out goes through closeLantern(), which tells the core, clears the
 * chats and quits the application on the next event loop pass. The first show triggers
 * core_.firstShow() once.
 */
#include "lantern/app/TFMain.h"

#include "lantern/base/Dragger.h"
#include "lantern/base/Named.h"
#include "lantern/base/Pictures.h"
#include "lantern/login/TFrmLogin.h"
#include "lantern/notify/LoginSound.h"
#include "lantern/app/Notifier.h"
#include "lantern/notify/TFormTiXing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oa::lantern {

namespace {

// Column 0 of the contact grid: white cell, the state picture at the left, the name centred.
class ContactDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints every column, though only column 0 is visible. The state number is read from hidden
    // column 1 of the same row.
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override
    {
        const QAbstractItemModel* m = idx.model();
        // A single row is only the summary row that showContacts always appends, so it is drawn
        // the default way.
        if (m->rowCount() <= 1) {
            QStyledItemDelegate::paint(p, opt, idx);
            return;
        }
        p->save();
        const bool selected = opt.state & QStyle::State_Selected;
        p->fillRect(opt.rect, selected ? QColor(255, 232, 200) : QColor(Qt::white));
        const QString state = m->index(idx.row(), 1).data().toString();
        // The summary row's state cell is empty, so it gets no picture. A state that maps to a
        // null pixmap also gets none.
        if (idx.column() == 0 && !state.isEmpty()) {
            const QPixmap pic = Pictures::statePicture(state.toInt());
            if (!pic.isNull()) p->drawPixmap(opt.rect.left() + 8, opt.rect.top() + 3, pic);
        }
        p->setPen(Qt::black);
        p->setFont(opt.font);
        p->drawText(opt.rect, Qt::AlignCenter | Qt::TextSingleLine, idx.data().toString());
        p->restore();
    }
};

// Adds a caption label and a value label to the row and returns the value label. Both go into
// clickable, so a click on either is caught by TFMain's event filter.
QLabel* counter(const char* name, const QString& caption, QHBoxLayout* row, QWidget* parent, QList<QLabel*>* clickable)
{
    auto* c = new QLabel(caption, parent);
    auto* v = new QLabel(parent);
    v->setObjectName(QLatin1String(name));
    v->setMinimumWidth(18);
    v->setStyleSheet(QStringLiteral("color:#c0392b;font-weight:bold;"));
    c->setCursor(Qt::PointingHandCursor);
    v->setCursor(Qt::PointingHandCursor);
    row->addWidget(c);
    row->addWidget(v);
    *clickable << c << v;
    return v;
}
}  // namespace

TFMain::TFMain(LanternCore& core, TFrmLogin& login, ServerAddressSetup& servers, QWidget* parent)
    : QWidget(parent), core_(core), login_(login), servers_(servers)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Lantern"));
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    // With a tray the window keeps off the taskbar; without one it must stay reachable there.
    setWindowFlags((tray ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint);
    setFixedWidth(278);
    setMinimumHeight(588);
    setMaximumHeight(592);
    resize(278, 590);
    setStyleSheet(QStringLiteral(
        "#FMain{background:#fdf6ec;border:1px solid #b5651d;}"
        "#CounterStrip{background:#f4e4cf;border-bottom:1px solid #e0c8a8;}"
        "#TitleArea{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #d9482b,stop:1 #a82f1c);}"
        "#TitleArea QLabel#LabelName{color:white;font-size:16px;font-weight:bold;}"
        "#TitleArea QToolButton{color:white;border:none;font-size:14px;}"
        "#TitleArea QToolButton:hover{background:#e06650;}"
        "QTableWidget{background:white;border:1px solid #e0c8a8;font-size:16px;}"
        "QTreeWidget{background:#fffaf3;border:1px solid #e0c8a8;}"
        "QPushButton{background:#f4e4cf;border:1px solid #c9a57f;padding:4px 8px;border-radius:3px;}"
        "QPushButton:hover{background:#f9d9b0;}"));

    // The build order sets the layout order, top to bottom. buildMenus() must come before
    // buildTray(), which hands MenuTray to the tray. connectControls() needs every widget built.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);

    root->addWidget(buildCounterStrip());
    root->addWidget(buildTitleArea());
    root->addWidget(buildContactArea());
    // Stretch 1: the reminder area takes whatever height the fixed-size parts leave, within the
    // 588 to 592 limit.
    root->addWidget(buildReminderArea(), 1);
    root->addLayout(buildButtonRow());
    buildMenus();
    if (tray) buildTray();
    connectControls();
    connectCore();
}

QWidget* TFMain::buildCounterStrip()
{
    // Counter strip (filled by the notification part; a click opens the web OA).
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("CounterStrip"));
    strip->setFixedHeight(29);
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(8, 0, 8, 0);
    sl->setSpacing(2);
    QList<QLabel*> clickable;
    LabelNotice = counter("LabelNotice", QStringLiteral("通知："), sl, strip, &clickable);
    LabelMail = counter("LabelMail", QStringLiteral("邮件："), sl, strip, &clickable);
    LabelSms = counter("LabelSms", QStringLiteral("短信："), sl, strip, &clickable);
    LabelWork = counter("LabelWork", QStringLiteral("事务："), sl, strip, &clickable);
    // Shown only when showCounters gets a positive work count.
    LabelWork->hide();
    // The webOA property is what eventFilter checks to open the web OA on a click.
    for (QLabel* l : clickable) l->installEventFilter(this), l->setProperty("webOA", true);
    return strip;
}

QWidget* TFMain::buildTitleArea()
{
    // Title: logo, name, minimise and close.
    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("TitleArea"));
    title->setFixedHeight(62);
    auto* tl = new QHBoxLayout(title);
    tl->setContentsMargins(8, 4, 4, 4);
    ImageLogo = named(new QLabel(title), "ImageLogo");
    ImageLogo->setPixmap(Pictures::onlineLogo());
    ImageLogo->setCursor(Qt::PointingHandCursor);
    ImageLogo->installEventFilter(this);
    ImageOffline = named(new QLabel(title), "ImageOffline");
    ImageOffline->setPixmap(Pictures::offlinePicture());
    ImageOffline->setToolTip(QStringLiteral("与服务器的连接已断开，点击重新连接"));
    ImageOffline->setCursor(Qt::PointingHandCursor);
    ImageOffline->installEventFilter(this);
    // Shown in place of the logo by showOffline(true) and hidden again by showOnline().
    ImageOffline->hide();
    LabelName = named(new QLabel(title), "LabelName");
    tl->addWidget(ImageLogo);
    tl->addWidget(ImageOffline);
    tl->addWidget(LabelName, 1);
    auto* winButtons = new QVBoxLayout;
    auto* wb = new QHBoxLayout;
    ImageMin = named(new QToolButton(title), "ImageMin");
    ImageMin->setText(QStringLiteral("—"));
    ImageMin->setToolTip(QStringLiteral("最小化"));
    ImageClose = named(new QToolButton(title), "ImageClose");
    ImageClose->setText(QStringLiteral("✕"));
    ImageClose->setToolTip(QStringLiteral("关闭"));
    wb->addWidget(ImageMin);
    wb->addWidget(ImageClose);
    winButtons->addLayout(wb);
    winButtons->addStretch();
    tl->addLayout(winButtons);
    new Dragger(title, this);
    return title;
}

QWidget* TFMain::buildContactArea()
{
    // Colleagues: search and groups on the left, the grid on the right.
    auto* area = new QWidget(this);
    area->setFixedHeight(343);
    auto* al = new QHBoxLayout(area);
    al->setContentsMargins(10, 10, 10, 10);
    al->setSpacing(4);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    EditSearch = named(new QLineEdit(area), "EditSearch");
    EditSearch->setPlaceholderText(QStringLiteral("查找"));
    EditSearch->setFixedWidth(92);
    TreeGroup = named(new QTreeWidget(area), "TreeGroup");
    TreeGroup->setHeaderHidden(true);
    TreeGroup->setRootIsDecorated(false);
    TreeGroup->setFixedWidth(92);
    TreeGroup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeGroup->setIndentation(0);
    TreeGroup->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(EditSearch);
    left->addWidget(TreeGroup, 1);
    al->addLayout(left);
    // Column 0 holds the name, column 1 the state number and column 2 is left empty. Columns 1 and
    // 2 are hidden but read by the delegate and openCurrentChat().
    GridContacts = named(new QTableWidget(0, 3, area), "GridContacts");
    GridContacts->horizontalHeader()->hide();
    GridContacts->verticalHeader()->hide();
    GridContacts->horizontalHeader()->setDefaultSectionSize(172);
    GridContacts->verticalHeader()->setDefaultSectionSize(38);
    GridContacts->setColumnHidden(1, true);
    GridContacts->setColumnHidden(2, true);
    GridContacts->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridContacts->setSelectionMode(QAbstractItemView::SingleSelection);
    GridContacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridContacts->setShowGrid(false);
    GridContacts->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    GridContacts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GridContacts->setItemDelegate(new ContactDelegate(GridContacts));
    QFont gf = GridContacts->font();
    gf.setPixelSize(16);
    GridContacts->setFont(gf);
    GridContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    GridContacts->viewport()->installEventFilter(this);
    al->addWidget(GridContacts, 1);
    return area;
}

QWidget* TFMain::buildReminderArea()
{
    // Personal affair and timetable.
    auto* remind = new QWidget(this);
    auto* rl = new QVBoxLayout(remind);
    rl->setContentsMargins(10, 0, 10, 0);
    LabelAffairCaption = named(new QLabel(QStringLiteral("个人事务提醒:"), remind), "LabelAffairCaption");
    LabelAffairCaption->hide();
    LabelAffair = named(new QLabel(remind), "LabelAffair");
    LabelLessons = named(new QLabel(remind), "LabelLessons");
    LabelLessons->setWordWrap(true);
    rl->addWidget(LabelAffairCaption);
    rl->addWidget(LabelAffair);
    rl->addWidget(LabelLessons, 1);
    return remind;
}

QHBoxLayout* TFMain::buildButtonRow()
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 4, 6, 6);
    ButtonSystem = named(new QPushButton(QStringLiteral(" 系 统 "), this), "ButtonSystem");
    ButtonShare = named(new QPushButton(QStringLiteral("共享主机"), this), "ButtonShare");
    ButtonShare->hide();
    ButtonWebOA = named(new QPushButton(QStringLiteral("进入OA"), this), "ButtonWebOA");
    buttons->addWidget(ButtonSystem);
    buttons->addWidget(ButtonShare);
    buttons->addStretch();
    buttons->addWidget(ButtonWebOA);
    return buttons;
}

void TFMain::buildMenus()
{
    MenuTray = named(new QMenu(this), "MenuTray");
    QAction* files = MenuTray->addAction(QStringLiteral("文件管理"));
    MenuTray->addSeparator();
    QAction* settings = MenuTray->addAction(QStringLiteral("系统设置"));
    MenuTray->addSeparator();
    QAction* switchUser = MenuTray->addAction(QStringLiteral("切换用户"));
    MenuTray->addSeparator();
    QAction* quit = MenuTray->addAction(QStringLiteral("退出DIde"));
    connect(files, &QAction::triggered, this, [this] { if (onFileManager) onFileManager(); });
    connect(settings, &QAction::triggered, this, [this] { if (onSettings) onSettings(); });
    connect(switchUser, &QAction::triggered, this, &TFMain::SwitchUserClick);
    // An entry whose window is not hooked in is shown disabled rather than doing nothing when chosen.
    connect(MenuTray, &QMenu::aboutToShow, this, [this, files, settings] {
        files->setEnabled(bool(onFileManager));
        settings->setEnabled(bool(onSettings));
    });
    // Quitting from the menu is not asked about, unlike the close button.
    connect(quit, &QAction::triggered, this, [this] { closeLantern(); });
    MenuGrid = named(new QMenu(this), "MenuGrid");
    connect(MenuGrid->addAction(QStringLiteral("发送即时信息")), &QAction::triggered, this, [this] { openCurrentChat(); });
    connect(MenuGrid->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TFMain::GridContextRefresh);
    MenuTree = named(new QMenu(this), "MenuTree");
    connect(MenuTree->addAction(QStringLiteral("刷新")), &QAction::triggered, &core_, &LanternCore::loadGroups);
}

void TFMain::buildTray()
{
    tray_ = new QSystemTrayIcon(Pictures::trayIcon(0), this);
    tray_->setToolTip(QStringLiteral("学校OA小助手"));
    tray_->setContextMenu(MenuTray);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // The core is told whether the window is currently in front, so one click can bring it
        // forward or hide it.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) core_.trayClicked(isActiveWindow() && isVisible());
    });
    tray_->show();
}

void TFMain::connectControls()
{
    // Four frames at 300 ms each; the icon goes through frames 1, 2, 3, 0, a full cycle every 1.2
    // s, until setTrayCycling(false).
    trayCycle_.setInterval(300);
    connect(&trayCycle_, &QTimer::timeout, this, [this] {
        trayFrame_ = (trayFrame_ + 1) % 4;
        if (tray_) tray_->setIcon(Pictures::trayIcon(trayFrame_));
    });

    connect(EditSearch, &QLineEdit::returnPressed, this, &TFMain::EditSearchReturn);
    connect(GridContacts, &QTableWidget::cellDoubleClicked, this, [this] { GridDblClick(); });
    connect(GridContacts, &QWidget::customContextMenuRequested, this, &TFMain::GridContextMenu);
    connect(TreeGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { TreeGroupClick(it); });
    connect(TreeGroup, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { MenuTree->popup(TreeGroup->viewport()->mapToGlobal(p)); });
    connect(ImageClose, &QToolButton::clicked, this, &TFMain::ImageCloseClick);
    connect(ImageMin, &QToolButton::clicked, this, &TFMain::ImageMinClick);
    connect(ButtonWebOA, &QPushButton::clicked, this, &TFMain::ButtonWebOAClick);
    connect(ButtonShare, &QPushButton::clicked, this, &TFMain::ButtonShareClick);
    connect(ButtonSystem, &QPushButton::clicked, this,
            [this] { MenuTray->popup(mapToGlobal(QPoint(5, height()))); });
}

void TFMain::connectCore()
{
    connect(&core_, &LanternCore::contactsShown, this, &TFMain::showContacts);
    connect(&core_, &LanternCore::contactsCleared, this, &TFMain::clearContacts);
    connect(&core_, &LanternCore::groupsShown, this, &TFMain::showGroups);
    connect(&core_, &LanternCore::offline, this, &TFMain::showOffline);
    connect(&core_, &LanternCore::onlineShown, this, &TFMain::showOnline);
    connect(&core_, &LanternCore::reconnected, this, [this] { if (tray_) tray_->setIcon(Pictures::reconnectedTrayIcon()); });
    connect(&core_, &LanternCore::titleChanged, LabelName, &QLabel::setText);
    connect(&core_, &LanternCore::sharedHostAvailable, ButtonShare, &QWidget::setVisible);
    connect(&core_, &LanternCore::showMainWindow, this, [this] { bringForward(); });
    connect(&core_, &LanternCore::minimiseToTray, this, [this] { ImageMinClick(); });
    connect(&core_, &LanternCore::trayIconReset, this, [this] {
        setTrayCycling(false);
        if (tray_) tray_->setIcon(Pictures::trayIcon(0));
    });
    // The LoginSound is parented to this window and lives as long as it does.
    connect(&core_, &LanternCore::playLoginSound, new LoginSound(this), &LoginSound::play);

    // The core calls back into this window for its dialogs, so these hooks must be set before the
    // core needs a login.
    core_.loginWindow = [this](bool switching) { return runLogin(switching); };
    core_.serverDialog = [this] { return runServerDialog(); };
    login_.onServerLabel = [this] { runServerDialog(); };
}

TFMain::~TFMain() = default;

LanternCore::LoginWindow TFMain::runLogin(bool switching)
{
    login_.setService(core_.login());
    login_.setServerLabel(core_.link().dataSource());
    // A user switch must not reuse the last member's password.
    if (switching) login_.clearPassword();
    const int r = login_.exec();
    if (r == TFrmLogin::LoggedIn) return LanternCore::LoginWindow::LoggedIn;
    if (r == TFrmLogin::EndProgram) return LanternCore::LoginWindow::EndProgram;
    // Any other result of the dialog counts as closed.
    return LanternCore::LoginWindow::Closed;
}

bool TFMain::runServerDialog()
{
    // Parented to the login dialog when that is on screen, so it opens over it.
    TFormSetServerIP dlg(servers_, login_.isVisible() ? static_cast<QWidget*>(&login_) : this);
    dlg.onConnected = [this](std::unique_ptr<Session> s, const QString& address) {
        // The core takes over the tested session; login_ then gets the core's login service again
        // and the new address, as both may have changed.
        core_.serverChanged(std::move(s));
        login_.setService(core_.login());
        login_.setServerLabel(address);
    };
    dlg.exec();
    if (!dlg.pressed()) {
        // Leaving the server dialog without pressing ends the program: the core is told it is
        // closing, then endProgram runs if hooked in.
        core_.closing();
        if (core_.endProgram) core_.endProgram();
        return false;
    }
    return true;
}

void TFMain::placeBottomRight()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect g = s->geometry();
    // 30 px from the right edge and 60 px from the bottom. On a 1920x1080 screen a 278x590 window
    // lands at (1612, 430).
    move(g.left() + g.width() - width() - 30, g.top() + g.height() - height() - 60);
}

void TFMain::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Placed again on every show, not only the first.
    placeBottomRight();
    if (!started_) {
        started_ = true;
        // Queued, so firstShow() runs after the show event has finished and the window is on
        // screen.
        QTimer::singleShot(0, this, [this] { core_.firstShow(); });
    }
}

void TFMain::bringForward()
{
    // Opacity is reset because fadeOut() lowers it while its animation runs.
    setWindowOpacity(1.0);
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TFMain::fadeOut(const std::function<void()>& then)
{
    // The offscreen platform gets no animation; the action runs at once.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        then();
        return;
    }
    auto* anim = new QPropertyAnimation(this, "windowOpacity", this);
    anim->setDuration(1000);
    anim->setStartValue(windowOpacity());
    anim->setEndValue(0.0);
    connect(anim, &QPropertyAnimation::finished, this, [this, then] {
        then();
        // Opacity is restored after the action so the next show of the window is visible.
        setWindowOpacity(1.0);
    });
    // The animation deletes itself when stopped.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TFMain::ImageMinClick()
{
    fadeOut([this] {
        // Without a tray, hiding would leave no way back, so the window is minimised to the
        // taskbar.
        if (tray_) hide();
        else showMinimized();
    });
}

void TFMain::ImageCloseClick()
{
    // With no prompter in the chat context the close button does nothing.
    if (core_.chats().context().prompter
        && core_.chats().context().prompter->question(QStringLiteral("Lantern"), QStringLiteral("你确定关闭Lantern吗？")))
        closeLantern();
}

void TFMain::closeLantern(bool fade)
{
    // Guards against a second close while the first is running, for example from closeEvent()
    // during a fade.
    if (closing_) return;
    closing_ = true;
    core_.closing();
    auto finish = [this] {
        hide();
        if (tray_) tray_->hide();
        core_.chats().clear();
        // Quit is queued so finish returns before the event loop ends.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    if (fade) fadeOut(finish);
    else finish();
}

void TFMain::closeEvent(QCloseEvent* e)
{
    // A close from outside is refused and routed through closeLantern(); once closing_ is set the
    // default handling runs.
    if (!closing_) {
        e->ignore();
        closeLantern();
        return;
    }
    QWidget::closeEvent(e);
}

void TFMain::setTrayCycling(bool on)
{
    if (on) trayCycle_.start();
    else trayCycle_.stop();
}

bool TFMain::trayCycling() const { return trayCycle_.isActive(); }

void TFMain::attachNotifier(Notifier& n, TFormTiXing* reminder)
{
    connect(&n, &Notifier::countersShown, this, &TFMain::showCounters);
    connect(&n, &Notifier::affairShown, this, &TFMain::showAffair);
    connect(&n, &Notifier::lessonsShown, this, &TFMain::showLessons);
    connect(&n, &Notifier::trayCycling, this, &TFMain::setTrayCycling);
    connect(&n, &Notifier::showWanted, this, [this] {
        // Brought forward only when it is not already active and visible.
        if (!(isActiveWindow() && isVisible())) bringForward();
    });
    // The reminder window is optional; without one reminderDue goes unconnected.
    if (reminder) connect(&n, &Notifier::reminderDue, reminder, &TFormTiXing::showEntry);
}

void TFMain::showCounters(const Counters& c)
{
    LabelNotice->setText(c.notices);
    LabelMail->setText(c.mails);
    LabelSms->setText(c.messages);
    // Work is shown only when positive, and its caption pair hides with it.
    LabelWork->setText(c.work > 0 ? QString::number(c.work) : QString());
    LabelWork->setVisible(c.work > 0);
}

void TFMain::showAffair(const QString& line)
{
    LabelAffair->setText(line);
    if (line.isEmpty()) {
        LabelAffair->setMinimumWidth(0);
        LabelAffair->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        // A fixed width while an affair is shown; an empty line lifts both limits again.
        LabelAffair->setFixedWidth(260);
    }
    LabelAffairCaption->setVisible(!line.isEmpty());
}

void TFMain::showLessons(const QString& text)
{
    // Each lesson ends with a carriage return, as the school's other desktops write it.
    QString shown = text;
    // With the trim, "Maths\rArt\r" shows as two lines with no trailing blank line.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    LabelLessons->setText(shown.trimmed());
}

void TFMain::showContacts(const QList<Contact>& list, const QString& summary)
{
    // One row per contact plus a last summary row, whose empty state cell marks it as not a
    // contact.
    GridContacts->setRowCount(list.size() + 1);
    for (int i = 0; i < list.size(); ++i) {
        GridContacts->setItem(i, 0, new QTableWidgetItem(list[i].tname));
        GridContacts->setItem(i, 1, new QTableWidgetItem(QString::number(list[i].state)));
        GridContacts->setItem(i, 2, new QTableWidgetItem());
    }
    GridContacts->setItem(list.size(), 0, new QTableWidgetItem(summary));
    GridContacts->setItem(list.size(), 1, new QTableWidgetItem());
    GridContacts->setItem(list.size(), 2, new QTableWidgetItem());
}

void TFMain::clearContacts() { GridContacts->setRowCount(0); }

void TFMain::showGroups(const QList<ContactGroup>& groups)
{
    TreeGroup->clear();
    // With no groups even the leading "全部" entry is left out; its text goes to selectGroup() like
    // any group's.
    if (groups.isEmpty()) return;
    new QTreeWidgetItem(TreeGroup, QStringList{QStringLiteral("全部")});
    for (const ContactGroup& g : groups) {
        auto* it = new QTreeWidgetItem(TreeGroup, QStringList{g.name});
        it->setIcon(0, Pictures::groupIcon());
    }
}

void TFMain::showOffline(bool wholeWindow)
{
    if (tray_) tray_->setIcon(Pictures::offlineTrayIcon());
    // A partial offline state changes only the tray icon; the logo stays.
    if (!wholeWindow) return;
    ImageLogo->hide();
    ImageOffline->show();
}

void TFMain::showOnline()
{
    ImageOffline->hide();
    ImageLogo->show();
}

void TFMain::EditSearchReturn() { core_.searchContacts(EditSearch->text()); }

void TFMain::SwitchUserClick()
{
    // The next member starts from the whole list, not from what the last one searched for.
    EditSearch->clear();
    core_.switchUser();
}

TFormChat* TFMain::openCurrentChat()
{
    const int row = GridContacts->currentRow();
    if (row < 0) return nullptr;
    const QTableWidgetItem* state = GridContacts->item(row, 1);
    const QTableWidgetItem* name = GridContacts->item(row, 0);
    // No row, or the summary row with its empty state, opens no chat and returns nullptr.
    if (!state || state->text().isEmpty() || !name) return nullptr;   // the summary row
    return core_.openChat(name->text());
}

void TFMain::GridDblClick() { openCurrentChat(); }

void TFMain::GridContextMenu(const QPoint& pos)
{
    // The row under the mouse is selected first, as a left click would.
    const int row = GridContacts->rowAt(pos.y());
    // A click below the last row gives -1 and leaves the selection as it was.
    if (row >= 0) GridContacts->selectRow(row);
    MenuGrid->popup(GridContacts->viewport()->mapToGlobal(pos));
}

void TFMain::TreeGroupClick(QTreeWidgetItem* item)
{
    if (item) core_.selectGroup(item->text(0));
}

bool TFMain::eventFilter(QObject* o, QEvent* e)
{
    // Acts only on button release. The grid viewport is filtered too but matches none of these
    // cases. The event is still passed on.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (o->property("webOA").toBool()) ButtonWebOAClick();
        else if (o == ImageLogo && onSettings) onSettings();
        else if (o == ImageOffline) core_.trayClicked(false);   // without a tray this is the way back
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace oa::lantern

/*
 * Builds and runs the frameless chat window for one colleague: a title bar, the received-messages
 * view, a send box with its tools, and a right panel that switches between contact details and a
 * history search. Every service comes through ctx_. Its messages member handles sending, show-time
 * details, the font and the session; the prompter shows errors; optional hooks pick fonts and
 * colours, grab the screen, give the clock and make the SMS gateway. Each handler returns early
 * when a part it needs is null. caption_ holds the colleague's name and keys every query. font_
 * holds the send-box font and is applied again after each clear. Captures and faces are placed in
 * ctx_->captureImage and then inserted into the send box. SMS goes out on a worker thread while a
 * local event loop keeps the window responsive.
 */
#include "lantern/chat/TFormChat.h"

#include "lantern/base/Dragger.h"
#include "lantern/base/Named.h"
#include "lantern/base/Pictures.h"
#include "lantern/chat/ChatPictures.h"
#include "lantern/chat/TCopySceen.h"
#include "lantern/chat/TFormFace.h"
#include "lantern/history/HistoryService.h"
#include "lantern/rtf/Rtf.h"

#include <QApplication>
#include <QPointer>
#include <exception>
#include <thread>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace oa::lantern {

namespace {
// Windows colour layout has red in the low byte, then green, then blue. Example: 0x00FF00 gives
// pure green.
QColor fromWindowsColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
// The inverse of fromWindowsColor. Example: red 10, green 20, blue 30 gives 10 + 5120 + 1966080 =
// 1971210.
int toWindowsColor(const QColor& c) { return c.red() + c.green() * 256 + c.blue() * 65536; }

QToolButton* titleButton(const char* name, const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(28, 24);
    return b;
}
}  // namespace

TFormChat::TFormChat(ChatContext* ctx, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ctx_(ctx)
{
    setObjectName(QStringLiteral("FormChat"));
    // Closing only hides the window, so the object and its conversation survive until shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(674, 540);
    setStyleSheet(QStringLiteral(
        "#FormChat{background:#fbf7f0;border:1px solid #b5651d;}"
        "#ChatTitle{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #d9482b,stop:1 #a82f1c);}"
        "#ChatTitle QLabel{color:white;font-size:15px;font-weight:bold;}"
        "#ChatTitle QToolButton{color:white;border:none;font-size:14px;}"
        "#ChatTitle QToolButton:hover{background:#e06650;}"
        "QTextBrowser,QTextEdit{background:white;border:1px solid #d8c3a5;}"
        "#PanelRight{background:#f3ebe0;border-left:1px solid #d8c3a5;}"
        "QPushButton#ButtonSend{background:#d9482b;color:white;border:none;padding:5px 22px;border-radius:3px;}"));

    auto* root = new QVBoxLayout(this);
    // The one-pixel margin lets the stylesheet's border show around the frameless window.
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);

    root->addWidget(buildTitleBar());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    body->addWidget(buildMainArea(), 1);
    body->addWidget(buildRightPanel());
    connectControls();
}

QWidget* TFormChat::buildTitleBar()
{
    title_ = new QWidget(this);
    title_->setObjectName(QStringLiteral("ChatTitle"));
    title_->setFixedHeight(34);
    auto* tl = new QHBoxLayout(title_);
    tl->setContentsMargins(6, 0, 4, 0);
    ImageState = named(new QLabel(title_), "ImageState");
    ImageState->setFixedSize(30, 30);
    LabelTitle = named(new QLabel(title_), "LabelTitle");
    // LabelID and LabelIP stay hidden and serve as storage. presenceId() reads the id back, and
    // the share button and its tooltip use the address.
    LabelID = named(new QLabel(title_), "LabelID");
    LabelID->hide();
    LabelIP = named(new QLabel(title_), "LabelIP");
    LabelIP->hide();
    ImageMin = titleButton("ImageMin", QStringLiteral("—"), QStringLiteral("最小化"), title_);
    ImageMax = titleButton("ImageMax", QStringLiteral("□"), QStringLiteral("最大化"), title_);
    ImageClose = titleButton("ImageClose", QStringLiteral("✕"), QStringLiteral("关闭"), title_);
    tl->addWidget(ImageState);
    tl->addWidget(LabelTitle, 1);
    tl->addWidget(ImageMin);
    tl->addWidget(ImageMax);
    tl->addWidget(ImageClose);
    // The filter turns a double click on the title into maximize or restore.
    title_->installEventFilter(this);
    new Dragger(title_, this, 100);

    return title_;
}

QWidget* TFormChat::buildMainArea()
{
    auto* main = new QWidget(this);
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(6, 4, 6, 6);
    ml->setSpacing(4);
    auto* topStrip = new QHBoxLayout;
    ButtonShare = named(new QToolButton(main), "ButtonShare");
    ButtonShare->setText(QStringLiteral("对方电脑共享文件"));
    ButtonShare->setAutoRaise(true);
    topStrip->addWidget(ButtonShare);
    topStrip->addStretch();
    ml->addLayout(topStrip);
    RichEditRec = named(new QTextBrowser(main), "RichEditRec");
    RichEditRec->setReadOnly(true);
    // Links in messages do not navigate the view away from the conversation.
    RichEditRec->setOpenLinks(false);
    ml->addWidget(RichEditRec, 3);
    auto* sendStrip = new QHBoxLayout;
    sendStrip->setObjectName(QStringLiteral("ToolStripSend"));
    ButtonFont = named(new QToolButton(main), "ButtonFont");
    ButtonFont->setText(QStringLiteral("字体"));
    ButtonFont->setAutoRaise(true);
    ButtonColor = named(new QToolButton(main), "ButtonColor");
    ButtonColor->setText(QStringLiteral("颜色"));
    ButtonColor->setAutoRaise(true);
    auto tool = [main](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(main);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    ButtonFace = tool("ButtonFace", QStringLiteral("表情"), QStringLiteral("插入表情"));
    ButtonFace->setIcon(QPixmap::fromImage(TFormFace::face(0)));
    ButtonFace->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ButtonPicture = tool("ButtonPicture", QStringLiteral("图片"), QStringLiteral("插入图片"));
    ButtonCapture = tool("ButtonCapture", QStringLiteral("截屏"), QStringLiteral("屏幕捕捉"));
    ButtonHistory = tool("ButtonHistory", QStringLiteral("聊天记录"), QStringLiteral("显示或隐藏聊天记录"));
    sendStrip->addWidget(ButtonFace);
    sendStrip->addWidget(ButtonPicture);
    sendStrip->addWidget(ButtonCapture);
    sendStrip->addWidget(ButtonFont);
    sendStrip->addWidget(ButtonColor);
    sendStrip->addStretch();
    sendStrip->addWidget(ButtonHistory);
    ml->addLayout(sendStrip);
    auto* send = new SendBox(main);
    // Refusals from the send box reach the user as errors only when a prompter exists.
    send->onRefused = [this](const QString& why) {
        if (ctx_ && ctx_->prompter) ctx_->prompter->error(why);
    };
    RichEditSend = send;
    RichEditSend->setObjectName(QStringLiteral("RichEditSend"));
    RichEditSend->setAcceptRichText(true);
    // The filter lets Enter send and Shift/Ctrl+Enter break the line.
    RichEditSend->installEventFilter(this);
    ml->addWidget(RichEditSend, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonSms = named(new QPushButton(QStringLiteral("发送到手机短信"), main), "ButtonSms");
    // Hidden until FormShow learns that the SMS module is in use.
    ButtonSms->hide();
    ButtonSend = named(new QPushButton(QStringLiteral("发送"), main), "ButtonSend");
    buttons->addWidget(ButtonSms);
    buttons->addWidget(ButtonSend);
    ml->addLayout(buttons);

    return main;
}

QWidget* TFormChat::buildRightPanel()
{
    PanelRight = named(new QWidget(this), "PanelRight");
    // The panel width doubles as state: historyShown treats a maximum width of 400 as the history
    // page being open.
    PanelRight->setFixedWidth(200);
    auto* rl = new QVBoxLayout(PanelRight);
    rl->setContentsMargins(8, 10, 8, 8);
    PageControl = named(new QStackedWidget(PanelRight), "PageControl");
    auto* details = new QWidget(PageControl);
    auto* form = new QFormLayout(details);
    form->setContentsMargins(0, 0, 0, 0);
    auto field = [&](const char* name, const QString& label) {
        auto* e = new QLineEdit(details);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        form->addRow(label, e);
        return e;
    };
    EditMobile = field("EditMobile", QStringLiteral("手机："));
    EditPhone = field("EditPhone", QStringLiteral("电话："));
    EditShort = field("EditShort", QStringLiteral("短号："));
    EditEmail = field("EditEmail", QStringLiteral("邮箱："));
    // Page 0 is details and page 1 is history; showHistoryPanel switches by index, so this order
    // matters.
    PageControl->addWidget(details);
    PageControl->addWidget(buildHistoryPage());
    rl->addWidget(PageControl, 1);

    return PanelRight;
}

QWidget* TFormChat::buildHistoryPage()
{
    auto* page = new QWidget(PageControl);
    auto* hl = new QVBoxLayout(page);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* range = new QFormLayout;
    DateTimePickerBegin = named(new QDateTimeEdit(page), "DateTimePickerBegin");
    DateTimePickerEnd = named(new QDateTimeEdit(page), "DateTimePickerEnd");
    for (QDateTimeEdit* e : {DateTimePickerBegin, DateTimePickerEnd}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm"));
        e->setCalendarPopup(true);
    }
    range->addRow(QStringLiteral("从："), DateTimePickerBegin);
    range->addRow(QStringLiteral("到："), DateTimePickerEnd);
    hl->addLayout(range);
    ButtonFind = named(new QPushButton(QStringLiteral("查找"), page), "ButtonFind");
    hl->addWidget(ButtonFind);
    RichEditHistory = named(new QTextBrowser(page), "RichEditHistory");
    RichEditHistory->setOpenLinks(false);
    hl->addWidget(RichEditHistory, 1);
    ButtonDelete = named(new QPushButton(QStringLiteral("删除上面记录"), page), "ButtonDelete");
    hl->addWidget(ButtonDelete);
    return page;
}

void TFormChat::connectControls()
{
    connect(ButtonFace, &QToolButton::clicked, this, &TFormChat::ButtonFaceClick);
    connect(ButtonSms, &QPushButton::clicked, this, &TFormChat::ButtonSmsClick);
    connect(ButtonPicture, &QToolButton::clicked, this, &TFormChat::ButtonPictureClick);
    connect(ButtonCapture, &QToolButton::clicked, this, &TFormChat::ButtonCaptureClick);
    connect(ButtonHistory, &QToolButton::clicked, this, &TFormChat::ButtonHistoryClick);
    connect(ButtonFind, &QPushButton::clicked, this, &TFormChat::ButtonFindClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormChat::ButtonDeleteClick);
    connect(ImageClose, &QToolButton::clicked, this, &TFormChat::ImageCloseClick);
    connect(ImageMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(ImageMax, &QToolButton::clicked, this, &TFormChat::ImageMaxClick);
    connect(ButtonSend, &QPushButton::clicked, this, &TFormChat::ButtonSendClick);
    connect(ButtonFont, &QToolButton::clicked, this, &TFormChat::ButtonFontClick);
    connect(ButtonColor, &QToolButton::clicked, this, &TFormChat::ButtonColorClick);
    // Opens the colleague's share only when his address has been loaded into the hidden label.
    connect(ButtonShare, &QToolButton::clicked, this, [this] {
        if (ctx_ && ctx_->openShare && !LabelIP->text().isEmpty()) ctx_->openShare(LabelIP->text());
    });
}

void TFormChat::setColleague(const QString& name)
{
    caption_ = name;
    setWindowTitle(name);
    LabelTitle->setText(name);
}

void TFormChat::setPresenceId(int id) { LabelID->setText(QString::number(id)); }
int TFormChat::presenceId() const { return LabelID->text().toInt(); }

void TFormChat::setStatePicture(int state)
{
    shownState_ = state;
    ImageState->setPixmap(Pictures::statePicture(state));
    // Index 0 is empty so the state value indexes directly; values outside 1–3 get no tooltip.
    static const char* const names[] = {"", "在线", "离开", "离线"};
    ImageState->setToolTip(state >= 1 && state <= 3 ? QString::fromUtf8(names[state]) : QString());
    // Resetting the title drops any connection-lost text added by showConnectionLost.
    LabelTitle->setText(caption_);
}

void TFormChat::showConnectionLost()
{
    // Nobody's presence can be known without the server: he is shown offline and the title says why.
    setStatePicture(int(Presence::Offline));
    // setStatePicture has just recorded Offline; this overrides it, so the tracked state says
    // unknown instead.
    shownState_ = kStateUnknown;
    LabelTitle->setText(caption_ + QStringLiteral("  ") + QString::fromUtf8(kConnectionLost));
}

void TFormChat::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only shows started by the program reload the details; the window system restoring the window
    // does not query the database.
    if (!e->spontaneous()) FormShow();
}

void TFormChat::FormShow()
{
    if (ctx_ && ctx_->messages) {
        try {
            // chatInfo returns everything at once, so a DbError leaves every field unchanged.
            const ChatInfo info = ctx_->messages->chatInfo(caption_);
            LabelIP->setText(info.address);
            if (info.font) applySendFont(*info.font);
            EditMobile->setText(info.mobile);
            EditPhone->setText(info.phone);
            EditShort->setText(info.shortNumber);
            EditEmail->setText(info.email);
            ButtonSms->setVisible(info.smsVisible);
            ButtonSms->setEnabled(info.smsEnabled);
        } catch (const DbError&) {
            // A lost database keeps the window as it was; the main window shows the offline picture.
        }
    }
    // Each show goes back to the details page at normal width.
    showHistoryPanel(false);
    // The tooltip is a network path: two backslashes plus the address, for example \\10.0.0.5.
    ButtonShare->setToolTip(QStringLiteral("\\\\") + LabelIP->text());
}

void TFormChat::ImageMaxClick()
{
    if (isMaximized()) showNormal();
    else showMaximized();
}

void TFormChat::appendMessage(const QString& header, const QColor& headerColor, const QString& rtf)
{
    appendRich(RichEditRec->document(), header, headerColor, rtf);
    // Keeps the newest message in view.
    RichEditRec->verticalScrollBar()->setValue(RichEditRec->verticalScrollBar()->maximum());
}

void TFormChat::appendReceived(const QString& sender, const QDateTime& sent, const QString& rtf)
{
    appendMessage(sender + QLatin1Char(' ') + sent.toString(QStringLiteral("hh:mm:ss")), QColor(0, 0, 255), rtf);
}

void TFormChat::flash() { QApplication::alert(this, 3000); }

void TFormChat::ButtonSendClick()
{
    if (!ctx_ || !ctx_->messages) return;
    try {
        // The echo adds the own message in green, with the own name and the server time, before
        // the rows are written. send returns nothing for a document with no text, and the box is
        // left as typed.
        const auto sent = ctx_->messages->send(caption_, *RichEditSend->document(), [this](const QDateTime& t, const QString& rtf) {
            appendMessage(ctx_->state->tname + QStringLiteral("  ") + t.toString(QStringLiteral("hh:mm:ss")), QColor(0, 128, 0), rtf);
        });
        if (!sent) return;
        // Clearing drops the character formats, so the chosen font is applied again for the next
        // message.
        RichEditSend->clear();
        applySendFont(font_);
        RichEditSend->setFocus();
    } catch (const DbError& e) {
        // The typed text stays in the send box, so nothing is lost.
        if (ctx_->prompter) ctx_->prompter->error(QStringLiteral("消息没有发出：") + e.message());
    }
}

ChatFont TFormChat::sendFont() const { return font_; }

// Stores f as the current font and formats the whole send box with it. An empty name or a size of
// 0 or less keeps the box's current family or size. The style bits map to the font: 5 means bold
// and underline. The format is merged over all existing text and also set as the current format,
// so old and newly typed text match. charSet is only stored, not used here.
void TFormChat::applySendFont(const ChatFont& f)
{
    font_ = f;
    QFont q = RichEditSend->font();
    if (!f.name.isEmpty()) q.setFamily(f.name);
    if (f.size > 0) q.setPointSize(f.size);
    q.setBold(f.style & 1);
    q.setItalic(f.style & 2);
    q.setUnderline(f.style & 4);
    q.setStrikeOut(f.style & 8);
    QTextCharFormat fmt;
    fmt.setFont(q);
    fmt.setForeground(fromWindowsColor(f.color));
    QTextCursor all(RichEditSend->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(fmt);
    RichEditSend->setCurrentCharFormat(fmt);
}

void TFormChat::saveFont()
{
    if (ctx_ && ctx_->messages) ctx_->messages->saveFont(font_);
}

void TFormChat::ButtonFontClick()
{
    // The picker starts from the format at the cursor.
    const QTextCharFormat cur = RichEditSend->currentCharFormat();
    QFont start = cur.font();
    if (ctx_ && ctx_->pickFont) {
        if (const auto f = ctx_->pickFont(start, this)) {
            ChatFont cf = font_;
            cf.name = f->family();
            // pointSize is -1 for pixel-sized fonts; the previous size is kept then.
            cf.size = f->pointSize() > 0 ? f->pointSize() : cf.size;
            cf.style = (f->bold() ? 1 : 0) | (f->italic() ? 2 : 0) | (f->underline() ? 4 : 0) | (f->strikeOut() ? 8 : 0);
            // A charSet of 0 is replaced by 1, the ChatFont default.
            if (cf.charSet == 0) cf.charSet = 1;
            applySendFont(cf);
        }
    }
    // Stored whether or not the dialog was confirmed, as the font the send box now has.
    if (font_.name.isEmpty()) font_.name = start.family();
    saveFont();
}

void TFormChat::ButtonColorClick()
{
    if (ctx_ && ctx_->pickColor) {
        // The picker starts from the current colour. An unnamed font takes the family at the
        // cursor, so applying the colour does not leave the stored name blank.
        if (const auto c = ctx_->pickColor(fromWindowsColor(font_.color), this)) {
            ChatFont cf = font_;
            if (cf.name.isEmpty()) cf.name = RichEditSend->currentCharFormat().font().family();
            cf.color = toWindowsColor(*c);
            applySendFont(cf);
        }
    }
    // Saved even when the dialog is cancelled, like the font.
    saveFont();
}

bool TFormChat::eventFilter(QObject* o, QEvent* e)
{
    if (o == RichEditSend && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The keypad modifier is removed so keypad Enter acts like Return. Only exactly Shift
            // or exactly Ctrl inserts a paragraph; plain Enter or any other combination sends.
            // Returning true keeps the box from adding its own line break.
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ShiftModifier || mods == Qt::ControlModifier) {
                RichEditSend->textCursor().insertBlock();
            } else {
                ButtonSendClick();
            }
            return true;
        }
    }
    if (o == title_ && e->type() == QEvent::MouseButtonDblClick) {
        ImageMaxClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace oa::lantern

namespace oa::lantern {

// ---- pictures, capture and faces -----------------------------------------------------------------------

void TFormChat::insertCaptureImage()
{
    // Nothing to insert without a context or a picture.
    if (!ctx_ || ctx_->captureImage.isNull()) return;
    // On the clipboard too, as the desktops always did, so it can be pasted elsewhere.
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setImage(ctx_->captureImage);
    insertPicture(RichEditSend, ctx_->captureImage);
}

void TFormChat::ButtonPictureClick()
{
    if (!ctx_ || !ctx_->prompter) return;
    const QString path = ctx_->prompter->openFile(QStringLiteral("插入图片"),
                                                  QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff);;所有文件 (*)"));
    if (path.isEmpty()) return;
    QString why;
    // loadPicture fills why when the file cannot be read as an image.
    const QImage img = loadPicture(path, &why);
    if (img.isNull()) {
        ctx_->prompter->error(why);
        return;
    }
    insertPicture(RichEditSend, img);
}

void TFormChat::ButtonCaptureClick()
{
    if (!ctx_) return;
    // The window is minimized and hidden, then a 100 ms local loop lets it leave the screen.
    // Events keep being processed during the wait.
    showMinimized();
    hide();
    // The window needs a moment to leave the screen before the screen is read.
    QEventLoop wait;
    QTimer::singleShot(100, &wait, &QEventLoop::quit);
    wait.exec();
    QString why;
    // A grabScreen hook in the context replaces the built-in grabber when set.
    const QImage screen = ctx_->grabScreen ? ctx_->grabScreen(&why) : grabScreen(&why);
    bool captured = false;
    if (screen.isNull()) {
        if (ctx_->prompter) ctx_->prompter->error(why);
    } else {
        TCopySceen capture(screen, this);
        // Full screen everywhere except the offscreen platform.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) capture.setWindowState(Qt::WindowFullScreen);
        // A cancelled or empty selection leaves the previous captureImage untouched.
        if (capture.exec() == QDialog::Accepted && !capture.captured().isNull()) {
            ctx_->captureImage = capture.captured();
            captured = true;
        }
    }
    // The window comes back in every case, errors included, before the picture goes into the send
    // box.
    showNormal();
    show();
    raise();
    activateWindow();
    if (captured) insertCaptureImage();
}

void TFormChat::ButtonFaceClick()
{
    if (!ctx_) return;
    TFormFace picker(this);
    picker.placeBeside(this);
    picker.exec();
    // Cancelling the picker leaves captureImage and the send box unchanged.
    if (!picker.chosen()) return;
    ctx_->captureImage = picker.image();
    insertCaptureImage();
}

// ---- history -----------------------------------------------------------------------------------------

void TFormChat::showHistoryPanel(bool on)
{
    // Panel 400 or 200 wide and window 800 or 600 wide; the width of a maximized window is left
    // alone.
    PanelRight->setFixedWidth(on ? 400 : 200);
    PageControl->setCurrentIndex(on ? 1 : 0);
    if (!isMaximized()) resize(on ? 800 : 600, height());
}

bool TFormChat::historyShown() const { return PanelRight->maximumWidth() == 400; }

void TFormChat::ButtonHistoryClick()
{
    if (historyShown()) {
        showHistoryPanel(false);
        return;
    }
    showHistoryPanel(true);
    // The clock hook, when set, gives the time; the search covers the last ten days and runs at
    // once.
    const QDateTime now = ctx_ && ctx_->now ? ctx_->now() : QDateTime::currentDateTime();
    DateTimePickerBegin->setDateTime(now.addDays(-10));
    DateTimePickerEnd->setDateTime(now);
    ButtonFindClick();
}

void TFormChat::ButtonFindClick()
{
    // Cleared first, so a failure or a missing context leaves the view empty rather than stale.
    RichEditHistory->clear();
    if (!ctx_ || !ctx_->messages || !ctx_->state) return;
    try {
        HistoryService history(ctx_->messages->session(), *ctx_->state);
        const QList<HistoryEntry> rows = history.find(caption_, DateTimePickerBegin->dateTime(), DateTimePickerEnd->dateTime());
        // Built away from the view and shown at once: thousands of messages stay quick.
        auto* doc = new QTextDocument(RichEditHistory);
        // No undo steps are recorded while thousands of messages are appended.
        doc->setUndoRedoEnabled(false);
        doc->setDefaultFont(RichEditHistory->document()->defaultFont());
        for (const HistoryEntry& e : rows) appendRich(doc, e.header(), QColor(0, 0, 255), e.rtf);
        // The view deletes the document it made itself; ours (from an earlier 查找) go here.
        QTextDocument* old = RichEditHistory->document();
        // Only a document parented to the view by an earlier search is released. It is released
        // after setDocument, and with deleteLater, so the view never points at a deleted document.
        const bool ours = old && old->parent() == RichEditHistory;
        RichEditHistory->setDocument(doc);
        if (ours) old->deleteLater();
        RichEditHistory->verticalScrollBar()->setValue(RichEditHistory->verticalScrollBar()->maximum());
    } catch (const DbError& e) {
        if (ctx_->prompter) ctx_->prompter->error(e.message());
    }
}

void TFormChat::ButtonDeleteClick()
{
    if (!ctx_ || !ctx_->messages || !ctx_->state || !ctx_->prompter) return;
    if (!ctx_->prompter->question(QStringLiteral("Lantern"), QString::fromUtf8(kDeleteHistoryQuestion))) return;
    try {
        // The history view is cleared only when the deletion succeeded.
        HistoryService(ctx_->messages->session(), *ctx_->state).deleteConversation(caption_);
        RichEditHistory->clear();
    } catch (const DbError& e) {
        ctx_->prompter->error(e.message());
    }
}

}  // namespace oa::lantern

namespace oa::lantern {

// ---- SMS to the colleague --------------------------------------------------------------------------------

namespace {
// The gateway is asked on a thread of its own: a slow or silent gateway keeps the window and the timers
// going until the gateway's timeout, instead of freezing Lantern.
QString sendAway(SmsGateway& gateway, const SmsAccount& account, const QString& phone, const QString& text)
{
    // The worker records either the gateway's answer or the exception. It then posts a queued quit
    // to the loop, which arrives even if the worker finishes before exec starts. User input is
    // excluded, so nothing can be clicked meanwhile, but timers and painting go on. The thread is
    // joined before returning, so the captured references stay valid. A failure is rethrown here,
    // on the calling thread.
    QString answer;
    std::exception_ptr failure;
    QEventLoop wait;
    std::thread worker([&] {
        try {
            answer = SendSms(gateway, account, phone, text);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return answer;
}
}  // namespace

void TFormChat::ButtonSmsClick()
{
    if (!ctx_ || !ctx_->messages || !ctx_->state || !ctx_->prompter) return;
    Prompter& p = *ctx_->prompter;
    Session& s = ctx_->messages->session();
    // The window may be destroyed while the nested loop runs, so self is checked before widgets
    // are touched again.
    QPointer<TFormChat> self(this);
    try {
        // Server time taken before the send; it is what the ledger row records.
        const QDateTime when = s.serverNow();
        const QString text = RichEditSend->toPlainText();
        const QString phone = EditMobile->text().trimmed();
        if (phone.isEmpty()) {
            p.show(QString::fromUtf8(kNoMobileNumber));
            return;
        }
        const SmsAccount account = LoadSmsAccount(s);
        SmsGateway gateway = ctx_->smsGateway ? ctx_->smsGateway() : SmsGateway();
        // Disabled during the send and enabled again on both the success and failure paths, as
        // long as the window still exists.
        ButtonSms->setEnabled(false);
        QString answer;
        try {
            // Two spaces and the sender's name in 【】 are appended: "hi" becomes "hi  【name】".
            answer = sendAway(gateway, account, phone, text + QStringLiteral("  【") + ctx_->state->tname + QStringLiteral("】"));
        } catch (...) {
            if (self) ButtonSms->setEnabled(true);
            throw;
        }
        if (!self) return;
        ButtonSms->setEnabled(true);
        p.show(answer);
        RichEditSend->clear();
        applySendFont(font_);
        // The ledger row is written only after the gateway answered and the box was cleared; a
        // DbError here is shown by the handler below.
        RecordSmsSend(s, ctx_->state->tname, QString::fromUtf8(kSmsOriginLantern), when, ctx_->state->serverAddress);
    } catch (const SmsError& e) {
        // Nothing went out: no ledger row, and the text stays in the send box.
        p.error(e.message());
    } catch (const DbError& e) {
        p.error(e.message());
    }
}

}  // namespace oa::lantern

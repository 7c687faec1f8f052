/*
 * Builds the borderless login dialog and turns its clicks and keys into calls on a LoginService.
 * The constructor builds the title and body first, since the connections after them need their
 * widgets. setService must come before showing, because FormShow and ButtonOKClick do nothing
 * without a service. The result passed to done tells the caller whether to go on (LoggedIn) or end
 * the program (EndProgram); Esc rejects with result 0, Closed.
 */
#include "lantern/login/TFrmLogin.h"

#include "lantern/base/Dragger.h"
#include "lantern/base/Named.h"
#include "lantern/base/Pictures.h"
#include "lantern/login/LoginService.h"

#include "common/ui/EnterPresses.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace oa::lantern {

TFrmLogin::TFrmLogin(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("学校Lantern"));
    setFixedSize(340, 236);
    setStyleSheet(QStringLiteral(
        "#FrmLogin{background:#fdf6ec;border:1px solid #b5651d;}"
        "#TitlePanel{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #d9482b,stop:1 #a82f1c);}"
        "#TitlePanel QLabel{color:white;font-size:15px;font-weight:bold;}"
        "QToolButton#ImageClose{color:white;border:none;font-size:16px;}"
        "QToolButton#ImageClose:hover{background:#e06650;}"
        "QLineEdit{lineedit-password-character:42;padding:3px;border:1px solid #c9a57f;background:white;}"
        "QLabel#LabelServer{color:#1d4f91;text-decoration:underline;}"
        "QPushButton#ButtonOK{background:#d9482b;color:white;border:none;padding:6px 26px;border-radius:3px;}"
        "QPushButton#ButtonOK:disabled{background:#bbbbbb;}"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1);
    root->setSpacing(0);
    root->addWidget(buildTitle());
    root->addWidget(buildBody(), 1);

    // The fields start empty; FormShow fills the number when the window is shown.
    EditUserNO->clear();
    EditPassWord->clear();
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmLogin::ButtonOKClick);
    connect(ImageClose, &QToolButton::clicked, this, &TFrmLogin::ImageCloseClick);
    // Return in the number field only moves on to the password. In the password field it submits,
    // unless showLocked has disabled the button.
    connect(EditUserNO, &QLineEdit::returnPressed, this, [this] { EditPassWord->setFocus(); });
    connect(EditPassWord, &QLineEdit::returnPressed, this, [this] {
        if (ButtonOK->isEnabled()) ButtonOKClick();
    });
}

QWidget* TFrmLogin::buildTitle()
{
    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("TitlePanel"));
    title->setFixedHeight(34);
    auto* tl = new QHBoxLayout(title);
    tl->setContentsMargins(6, 0, 4, 0);
    iconLabel_ = new QLabel(title);
    iconLabel_->setPixmap(Pictures::onlineLogo().scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    tl->addWidget(iconLabel_);
    tl->addWidget(new QLabel(QStringLiteral("   学校Lantern"), title), 1);
    ImageClose = named(new QToolButton(title), "ImageClose");
    ImageClose->setText(QStringLiteral("✕"));
    ImageClose->setToolTip(QStringLiteral("关闭"));
    tl->addWidget(ImageClose);
    new Dragger(title, this);
    return title;

}

QWidget* TFrmLogin::buildBody()
{
    auto* body = new QWidget(this);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(28, 18, 28, 12);
    g->setVerticalSpacing(10);
    g->addWidget(new QLabel(QStringLiteral("用  户："), body), 0, 0);
    EditUserNO = named(new QLineEdit(body), "EditUserNO");
    g->addWidget(EditUserNO, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("密  码："), body), 1, 0);
    EditPassWord = named(new QLineEdit(body), "EditPassWord");
    EditPassWord->setEchoMode(QLineEdit::Password);
    g->addWidget(EditPassWord, 1, 1);
    auto* autoRow = new QHBoxLayout;
    CheckBoxAuto = named(new QCheckBox(QStringLiteral("开机自动登录"), body), "CheckBoxAuto");
    LabelAuto = named(new QLabel(QStringLiteral("记住密码自动登录"), body), "LabelAuto");
    LabelAuto->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter turns a mouse release on this label into a
    // toggle of CheckBoxAuto, whose state confirm receives as remember.
    LabelAuto->installEventFilter(this);
    autoRow->addWidget(CheckBoxAuto);
    autoRow->addWidget(LabelAuto);
    autoRow->addStretch();
    g->addLayout(autoRow, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("服务器IP地址："), body), 3, 0);
    LabelServer = named(new QLabel(body), "LabelServer");
    LabelServer->setToolTip(QStringLiteral("点击可以更改服务器IP地址"));
    LabelServer->setCursor(Qt::PointingHandCursor);
    LabelServer->installEventFilter(this);
    // The column decides the width, not the address: a long one is elided in the middle instead of
    // widening a fixed-size window beyond its edge.
    LabelServer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    g->addWidget(LabelServer, 3, 1);
    ButtonOK = named(new QPushButton(QStringLiteral("确定"), body), "ButtonOK");
    // autoDefault is off so the dialog's default-button handling does not press it, and
    // keyPressEvent also drops Enter; the Return handlers connected in the constructor decide
    // instead.
    ButtonOK->setAutoDefault(false);
    pressOnEnter(ButtonOK);
    g->addWidget(ButtonOK, 4, 1, Qt::AlignRight);
    return body;

}

void TFrmLogin::setServerLabel(const QString& address)
{
    serverAddress_ = address;
    showServerAddress();
}

void TFrmLogin::showServerAddress()
{
    // Activating the layout settles the label's width before it is measured. Before the first
    // showing the width can be zero, and then the address is shown whole; showEvent runs this
    // again once the window has its size.
    if (layout()) layout()->activate();
    const int room = LabelServer->contentsRect().width();
    // ElideMiddle keeps both ends of the address: text wider than room gets an ellipsis in its
    // middle.
    const QString shown = room > 0 ? LabelServer->fontMetrics().elidedText(serverAddress_, Qt::ElideMiddle, room)
                                   : serverAddress_;
    LabelServer->setText(shown);
    // The whole address is always one hover away, elided or not.
    const QString hint = QStringLiteral("点击可以更改服务器IP地址");
    LabelServer->setToolTip(serverAddress_.isEmpty() ? hint : serverAddress_ + QLatin1Char('\n') + hint);
}

void TFrmLogin::clearPassword() { EditPassWord->clear(); }

void TFrmLogin::showEvent(QShowEvent* e)
{
    // The base class runs first, then the label is measured and the fields are filled for the
    // shown window.
    QDialog::showEvent(e);
    showServerAddress();
    FormShow();
}

void TFrmLogin::FormShow()
{
    // Without a service the fields stay as they are.
    if (!svc_) return;
    EditUserNO->setText(svc_->windowShown());
    // With a remembered number the member only has to type the password.
    if (!EditUserNO->text().isEmpty()) EditPassWord->setFocus();
    else EditUserNO->setFocus();
    // The lock flag lives in the shared LanternState, so a lock set at an earlier showing disables
    // the button again as soon as the window reopens.
    if (svc_->locked()) showLocked();
}

void TFrmLogin::showLocked()
{
    // Only the button is disabled and the fields stay editable; the error icon replaces both the
    // window icon and the title logo.
    ButtonOK->setEnabled(false);
    setWindowIcon(Pictures::errorIcon());
    iconLabel_->setPixmap(Pictures::errorIcon().pixmap(24, 24));
}

void TFrmLogin::ButtonOKClick()
{
    // The enabled check also covers calls that do not come from the button itself, such as the
    // password field's Return.
    if (!svc_ || !ButtonOK->isEnabled()) return;
    switch (svc_->confirm(EditUserNO->text(), EditPassWord->text(), CheckBoxAuto->isChecked())) {
    // done(LoggedIn) closes the dialog with result 1. Every other outcome leaves it open, with the
    // focus on the field to correct.
    case LoginService::Outcome::LoggedIn: done(LoggedIn); return;
    case LoginService::Outcome::EmptyNumber: EditUserNO->setFocus(); return;
    case LoginService::Outcome::WrongPassword:
        // This attempt may have just set the lock, so it is checked again before the password is
        // selected for retyping.
        if (svc_->locked()) showLocked();
        EditPassWord->selectAll();
        EditPassWord->setFocus();
        return;
    case LoginService::Outcome::NetworkFailure:
        // Lantern never ends for a lost database: the window stays for another try once the network is back,
        // and its close button still ends the program.
        EditPassWord->setFocus();
        return;
    }
}

void TFrmLogin::ImageCloseClick() { done(EndProgram); }

bool TFrmLogin::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        // Only mouse releases are acted on, and the event is still handed to QDialog's filter
        // afterwards.
        if (o == LabelAuto) CheckBoxAuto->toggle();
        else if (o == LabelServer && onServerLabel) onServerLabel();
    }
    return QDialog::eventFilter(o, e);
}

void TFrmLogin::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the fields; Esc closes (and the caller ends Lantern when nobody is logged in).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

}  // namespace oa::lantern

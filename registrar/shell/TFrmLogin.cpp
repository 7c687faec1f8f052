/*
 * Builds the login dialog: a number field, a masked password field, a clickable server label, and
 * OK and Exit buttons. What is typed goes to LoginService::ok, and the outcome decides what
 * happens next: the dialog stays open, OK is switched off, the member is passed to onMember, or
 * the dialog closes with its reason kept in ending_. setService must be called before the dialog
 * is shown; without a service nothing is prefilled and OK does nothing. Only a full login accepts
 * the dialog. Every other way out ends in QDialog::reject, and the reason is recorded before that
 * call.
 */
#include "registrar/shell/TFrmLogin.h"

#include "common/ui/EnterPresses.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

namespace oa {

TFrmLogin::TFrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFrmLogin"));
    setWindowTitle(QStringLiteral("OA系统登录"));
    auto* g = new QGridLayout(this);
    g->setContentsMargins(24, 20, 24, 16);
    g->setVerticalSpacing(10);
    g->addWidget(new QLabel(QStringLiteral("用  户："), this), 0, 0);
    EditUserNO = new QLineEdit(this);
    EditUserNO->setObjectName(QStringLiteral("EditUserNO"));
    g->addWidget(EditUserNO, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    EditPassWord = new QLineEdit(this);
    EditPassWord->setObjectName(QStringLiteral("EditPassWord"));
    EditPassWord->setEchoMode(QLineEdit::Password);
    EditPassWord->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));   // '*'
    g->addWidget(EditPassWord, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("服务器IP地址："), this), 2, 0);
    LabelServer = new QLabel(this);
    LabelServer->setObjectName(QStringLiteral("LabelServer"));
    LabelServer->setToolTip(QStringLiteral("点击可以更改服务器IP地址"));
    LabelServer->setCursor(Qt::PointingHandCursor);
    LabelServer->setStyleSheet(QStringLiteral("color: #0645ad;"));
    // QLabel has no clicked signal, so eventFilter below turns a left-button release on this label
    // into LabelServerClick.
    LabelServer->installEventFilter(this);
    g->addWidget(LabelServer, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("确定"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonExit = new QPushButton(QStringLiteral("退出"), this);
    ButtonExit->setObjectName(QStringLiteral("ButtonExit"));
    // Enter is handled per field below and by the focused button, never by a default button.
    for (QPushButton* b : {ButtonOK, ButtonExit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        pressOnEnter(b);
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 3, 0, 1, 2);
    g->setColumnStretch(1, 1);
    setMinimumWidth(360);

    // Enter in the number field only moves focus to the password. Enter in the password field
    // submits, but only while OK is enabled, so a locked-out dialog cannot be got past with the
    // keyboard.
    connect(EditUserNO, &QLineEdit::returnPressed, this, [this] { EditPassWord->setFocus(); });
    connect(EditPassWord, &QLineEdit::returnPressed, this, [this] {
        if (ButtonOK->isEnabled()) ButtonOKClick();
    });
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmLogin::ButtonOKClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TFrmLogin::ButtonExitClick);
}

void TFrmLogin::setServerText(const QString& text) { LabelServer->setText(text); }

void TFrmLogin::showEvent(QShowEvent* e)
{
    // The base class is called first so the focus set in FormShow lands on a shown window; this
    // runs on every show, not only the first.
    QDialog::showEvent(e);
    FormShow();
}

void TFrmLogin::FormShow()
{
    // With a remembered number the cursor starts in the password field, otherwise in the number
    // field.
    if (svc_) EditUserNO->setText(svc_->rememberedNumber());
    if (EditUserNO->text().isEmpty())
        EditUserNO->setFocus();
    else
        EditPassWord->setFocus();
}

void TFrmLogin::ButtonOKClick()
{
    // The same guard as the Enter handler, because this method is public and can be called
    // directly.
    if (!svc_ || !ButtonOK->isEnabled()) return;
    const LoginService::Result r = svc_->ok(EditUserNO->text(), EditPassWord->text());
    switch (r.outcome) {
    // An empty number leaves the dialog open with focus back on the number field.
    case LoginService::Outcome::EmptyNumber:
        EditUserNO->setFocus();
        break;
    case LoginService::Outcome::WrongPassword:
    case LoginService::Outcome::Locked:
        // The service decides whether more tries are allowed. When it says no, OK stays disabled
        // for the life of the dialog and the critical icon marks it; only Exit or Esc remain.
        if (!svc_->okEnabled()) {
            ButtonOK->setEnabled(false);
            setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
        }
        break;
    case LoginService::Outcome::NetworkFailure:
        // A network failure ends the dialog without reporting any member.
        end(Ending::NetworkFailure);
        break;
    case LoginService::Outcome::VersionExpired:
        // onMember runs before closing, so the main window holds the member even though the
        // program then ends as expired.
        if (onMember) onMember(r);
        end(Ending::Expired);
        break;
    case LoginService::Outcome::AddressRefused:
        // The member is reported but the dialog stays open; closing it now counts as Exit through
        // the reject override.
        if (onMember) onMember(r);
        break;
    case LoginService::Outcome::LoggedIn:
        if (onMember) onMember(r);
        // ending_ is set before accept so ending() reads LoggedIn once exec returns.
        ending_ = Ending::LoggedIn;
        accept();
        break;
    }
}

void TFrmLogin::ButtonExitClick() { end(Ending::Exit); }

void TFrmLogin::LabelServerClick()
{
    // If onServerLabel is unset, or it returns false, the dialog stays open.
    if (onServerLabel && onServerLabel()) end(Ending::ServerChanged);
}

void TFrmLogin::end(Ending why)
{
    // The reason is stored first and QDialog::reject is called directly, so the override's
    // fallback to Exit never replaces it.
    ending_ = why;
    QDialog::reject();
}

// Esc and any other way of closing the window count as "退出" unless the login went all the way through;
// a member held at the address restriction must not get past it by closing the window.
void TFrmLogin::reject()
{
    if (ending_ == Ending::None) ending_ = Ending::Exit;
    QDialog::reject();
}

bool TFrmLogin::eventFilter(QObject* o, QEvent* e)
{
    // A MouseButtonRelease event is always a QMouseEvent, so the cast matches the type checked
    // just before it. Returning true consumes the release.
    if (o == LabelServer && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        LabelServerClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace oa

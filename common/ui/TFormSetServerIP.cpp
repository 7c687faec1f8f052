/*
 * Connects to the data server from the address and key typed into a small form, and saves them for
 * later runs. ServerDialogTexts picks the captions for each program. ServerAddressSetup::connect
 * turns the key into a password, opens a Session, writes ConnectionSettings, and reports failures
 * through the Prompter. TFormSetServerIP is the FormDialog over it: its button calls connect and
 * passes a successful session to onConnected.
 */
#include "common/ui/TFormSetServerIP.h"

#include "common/db/ConnectionSettings.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace oa {

ServerDialogTexts ServerDialogTexts::of(ServerDialogProgram program)
{
    // Lantern gets its own texts; any other program value gets the Registrar texts.
    if (program == ServerDialogProgram::Lantern)
        return {QStringLiteral("设置服务器IP"), QStringLiteral("说明：OA主页右上方【常用工具】-【Lantern】里面有显示IP和密匙"),
                QStringLiteral("数据服务器IP："), QStringLiteral("数据库的密匙：")};
    return {QStringLiteral("设置服务器"), QStringLiteral("说明：OA主页右上方【常用工具】-【Registrar】里面有显示IP和密匙"),
            QStringLiteral("数据服务器IP地址："), QStringLiteral("OA数据数据库的密匙：")};
}

ServerAddressSetup::ServerAddressSetup(Prompter& p, ServerDialogProgram program, QString settingsPath)
    : p_(p), program_(program), settingsPath_(std::move(settingsPath))
{
}

QString ServerAddressSetup::settingsPath() const { return ConnectionSettings::effectivePath(settingsPath_); }

std::unique_ptr<Session> ServerAddressSetup::openServer(const QString& address, const QString& password,
                                                        QString* error)
{
    QString why;
    const auto url = ConnectionUrl::parse(address, &why);
    if (!url) {
        if (error) *error = why;
        return nullptr;
    }
    // An SQLite address must name an existing file; otherwise a message naming the path is
    // returned before Session::open is tried.
    if (url->engine == Engine::SQLite && !QFileInfo(url->path).isFile()) {
        if (error) *error = QStringLiteral("数据库文件不存在：%1").arg(url->path);
        return nullptr;
    }
    // Any DbError from opening becomes a null session plus its message; error may be null when the
    // caller only needs success.
    try {
        return Session::open(*url, password);
    } catch (const DbError& e) {
        if (error) *error = e.message();
        return nullptr;
    }
}

std::unique_ptr<Session> ServerAddressSetup::connect(const QString& address, const QString& typedKey)
{
    // An empty key field stands for the built-in default key. That default, not an empty string,
    // is what gets written to the settings.
    const QString key = typedKey.isEmpty() ? QString::fromLatin1(kDefaultEncipheredKey) : typedKey;
    QString password;
    try {
        // A key Dec cannot handle is reported through the prompter and stops the attempt before
        // any server is contacted.
        password = Dec(key);
    } catch (const DecError& e) {
        p_.error(QString::fromStdString(e.what()));
        return nullptr;
    }
    // The running program's own session is left alone: a failed attempt must not cost it its connection.
    auto s = openServer(address, password);
    if (!s) {
        p_.error(QString::fromUtf8(kServerOrKeyWrong));
        return nullptr;
    }
    QString why;
    const bool written = ConnectionSettings(settingsPath()).write(address, key, &why);
    // For Lantern, a failed write is reported but the open session is still returned. Registrar
    // instead drops the session when it cannot save.
    if (program_ == ServerDialogProgram::Lantern) {
        if (!written) p_.error(QString::fromUtf8(kServerCannotSave));
        return s;
    }
    if (!written) {
        p_.error(why);
        return nullptr;
    }
    // Only Registrar gets a confirmation that the settings were saved and need a restart.
    p_.show(QString::fromUtf8(kServerSavedRestart));
    return s;
}

TFormSetServerIP::TFormSetServerIP(ServerAddressSetup& setup, QWidget* parent)
    : FormDialog(QStringLiteral("TFormSetServerIP"), ServerDialogTexts::of(setup.program()).caption, parent), setup_(setup)
{
    const ServerDialogTexts t = ServerDialogTexts::of(setup.program());
    auto* note = new QLabel(t.note, this);
    note->setObjectName(QStringLiteral("LabelNote"));
    note->setWordWrap(true);
    addRow(note);
    // The address starts at the default, and filled() at 853 takes that as the untouched state.
    // ready() below does not depend on changed(), so Enter can commit the default address as it
    // stands.
    EditIP = addField(t.addressLabel, new QLineEdit(QString::fromLatin1(kDefaultServerAddress), this), QStringLiteral("EditIP"));
    EditKey = addField(t.keyLabel, new QLineEdit(this), QStringLiteral("EditKey"));
    if (setup.program() == ServerDialogProgram::Registrar) {
        auto* help = new QLabel(QStringLiteral("<a href=\"#\">连接不上处理办法</a>"), this);
        help->setObjectName(QStringLiteral("LabelHelp"));
        help->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        addButtonRowLead(help);
        connect(help, &QLabel::linkActivated, this, &TFormSetServerIP::LabelHelpClick);
    }
    // With walking on, Enter in the address moves to the key field, and only Enter in the key
    // field presses Connect.
    setEnterWalks(true);
    setCommitButton(addButton(QStringLiteral("连接到服务器"), QStringLiteral("ButtonConnect"), [this] { ButtonConnectClick(); }));
    resize(420, 170);
    filled();
}

// Connect is the default button only while the address holds something other than spaces; the key
// may be empty and falls back to the default.
bool TFormSetServerIP::ready() const { return !EditIP->text().trimmed().isEmpty(); }

void TFormSetServerIP::showEvent(QShowEvent* e)
{
    // pressed_ is cleared on each show, so it tells whether Connect was pressed during this
    // showing.
    pressed_ = false;
    FormDialog::showEvent(e);
}

void TFormSetServerIP::LabelHelpClick()
{
    if (onHelp) onHelp();
}

void TFormSetServerIP::ButtonConnectClick()
{
    pressed_ = true;
    const QString address = EditIP->text();
    auto s = setup_.connect(address, EditKey->text());
    // On failure the dialog stays open with the fields as typed, and the error has already been
    // shown by connect().
    if (!s) return;
    // onConnected takes ownership of the session. When it is unset, the session is destroyed as
    // this function returns, before the dialog's accept.
    if (onConnected) onConnected(std::move(s), address);
    accept();
}

}  // namespace oa

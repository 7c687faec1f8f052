#pragma once
#include "common/sms/Sms.h"
#include "lantern/chat/MessageService.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTextEdit;
class QToolButton;

namespace oa::lantern {

inline constexpr const char* kConnectionLost = "（与服务器的连接已断开）";

// What every chat window shares: the message service of the current session, the login state, the prompter.
struct ChatContext {
    MessageService* messages = nullptr;
    LanternState* state = nullptr;
    Prompter* prompter = nullptr;
    // Font and colour dialogs; tests replace them.
    std::function<std::optional<QFont>(const QFont&, QWidget*)> pickFont;
    std::function<std::optional<QColor>(const QColor&, QWidget*)> pickColor;
    // Opens the colleague's shared folders ("\\" + address).
    std::function<void(const QString&)> openShare;
    // Reads the whole screen for a capture; tests give a picture of their own.
    std::function<QImage(QString* why)> grabScreen;
    // The desktop's clock, for the history's date range.
    std::function<QDateTime()> now;
    // The last capture or face, which the chat window pastes.
    QImage captureImage;
    // The school's SMS gateway (the settings file's [Sms] Gateway); tests give a loopback one.
    std::function<SmsGateway()> smsGateway;
};

// The conversation with one colleague: borderless, on the taskbar, received box above the send box,
// the colleague's contact details on the right.
class TFormChat : public QWidget {
    Q_OBJECT
public:
    explicit TFormChat(ChatContext* ctx, QWidget* parent = nullptr);

    QString colleague() const { return caption_; }
    void setColleague(const QString& name);     // caption and title caption
    void setPresenceId(int id);
    int presenceId() const;
    void setStatePicture(int state);
    // The connection to the server is gone: the colleague's state is unknown until it comes back.
    void showConnectionLost();
    static constexpr int kStateUnknown = 0;
    int shownState() const { return shownState_; }

    // The show routine: the colleague's address and details, the own font, the SMS button; history closed.
    void FormShow();
    void ButtonSendClick();
    void ButtonFontClick();
    void ButtonColorClick();
    void ImageCloseClick() { hide(); }
    void ImageMaxClick();
    // Pictures, screen capture, faces.
    void ButtonPictureClick();
    void ButtonCaptureClick();
    void ButtonFaceClick();
    // History: "聊天记录" opens or closes the page, "查找" and "删除上面记录".
    void ButtonHistoryClick();
    void ButtonFindClick();
    void ButtonDeleteClick();
    bool historyShown() const;
    // "发送到手机短信": the typed text to the colleague's mobile phone, signed with the own name.
    void ButtonSmsClick();

    // Received box: a coloured header line, then the message's rich text.
    void appendMessage(const QString& header, const QColor& headerColor, const QString& rtf);
    void appendReceived(const QString& sender, const QDateTime& sent, const QString& rtf);
    void flash();

    ChatFont sendFont() const;
    void applySendFont(const ChatFont& f);


protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* LabelID = nullptr;          // hidden: the colleague's presence id
    QLabel* LabelIP = nullptr;          // hidden: his desktop address
    QLabel* ImageState = nullptr;
    QLabel* LabelTitle = nullptr;
    QToolButton* ImageClose = nullptr;
    QToolButton* ImageMax = nullptr;
    QToolButton* ImageMin = nullptr;
    QWidget* PanelRight = nullptr;
    QStackedWidget* PageControl = nullptr;
    QLineEdit* EditMobile = nullptr;
    QLineEdit* EditPhone = nullptr;
    QLineEdit* EditShort = nullptr;
    QLineEdit* EditEmail = nullptr;
    QToolButton* ButtonShare = nullptr;
    QTextBrowser* RichEditRec = nullptr;
    QTextEdit* RichEditSend = nullptr;
    QToolButton* ButtonFont = nullptr;
    QToolButton* ButtonColor = nullptr;
    QPushButton* ButtonSend = nullptr;
    QPushButton* ButtonSms = nullptr;
    QToolButton* ButtonFace = nullptr;
    QToolButton* ButtonPicture = nullptr;
    QToolButton* ButtonCapture = nullptr;
    QToolButton* ButtonHistory = nullptr;
    QDateTimeEdit* DateTimePickerBegin = nullptr;
    QDateTimeEdit* DateTimePickerEnd = nullptr;
    QPushButton* ButtonFind = nullptr;
    QTextBrowser* RichEditHistory = nullptr;
    QPushButton* ButtonDelete = nullptr;

    // One builder per panel: the title bar, the conversation with its tool strips, the right panel.
    QWidget* buildTitleBar();
    QWidget* buildMainArea();
    QWidget* buildRightPanel();
    QWidget* buildHistoryPage();
    void showHistoryPanel(bool on);
    void insertCaptureImage();
    void connectControls();

    void saveFont();
    ChatContext* ctx_;
    QString caption_;
    QWidget* title_ = nullptr;
    ChatFont font_;
    int shownState_ = kStateUnknown;
};

}  // namespace oa::lantern

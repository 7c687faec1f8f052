/*
 * Window for uploading activity photos. It lists the newest photo themes, collects picture files
 * into a reorderable list with thumbnails, and passes the theme, caption, width text and the
 * list's file paths to PhotoUpload::upload. The list order is the upload order, and each stored
 * picture is removed from the top of the list, so after a failure the list holds the pictures
 * still to go. busy_ blocks re-entry and closing while the progress callback lets events through.
 * placePanel sizes the panel from the main window's height when setMainHeight was given.
 */
#include "registrar/documents/TFormHuoDongJianYing.h"

#include "common/db/Session.h"
#include "common/ui/Prompter.h"
#include "registrar/base/MainHost.h"
#include "registrar/documents/TFormDocumentExport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace oa {

namespace {

constexpr int kThumb = 64;

// Decodes straight into a size within 64×64 that keeps the aspect ratio, so 4000×3000 becomes
// 64×48; when the header gives no size the whole image is read, and an unreadable file gets an
// empty icon.
QIcon thumbnail(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(kThumb, kThumb, Qt::KeepAspectRatio));
    const QImage img = reader.read();
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

}  // namespace

TFormHuoDongJianYing::TFormHuoDongJianYing(Session& s, Prompter& p, QWidget* parent)
    : QWidget(parent), svc_(s, p), p_(p)
{
    setObjectName(QStringLiteral("TFormHuoDongJianYing"));
    setWindowTitle(QStringLiteral("活动剪影批量上传"));
    useMainColour(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* v = new QVBoxLayout(Panel1);
    auto* form = new QFormLayout;
    ComboBoxTitle = new QComboBox(Panel1);
    ComboBoxTitle->setObjectName(QStringLiteral("ComboBoxTitle"));
    ComboBoxTitle->setMinimumWidth(360);
    form->addRow(QStringLiteral("活动剪影主题"), ComboBoxTitle);
    ComboBoxWidth = new QComboBox(Panel1);
    ComboBoxWidth->setObjectName(QStringLiteral("ComboBoxWidth"));
    ComboBoxWidth->setEditable(true);
    // Editable so any width can be typed; PhotoUpload::parseWidth decides whether it is usable.
    ComboBoxWidth->addItems({QStringLiteral("1024"), QStringLiteral("1280")});
    ComboBoxWidth->setCurrentIndex(0);
    form->addRow(QStringLiteral("图片宽度"), ComboBoxWidth);
    EditShuoMing = new QLineEdit(Panel1);
    EditShuoMing->setObjectName(QStringLiteral("EditShuoMing"));
    form->addRow(QStringLiteral("批量说明"), EditShuoMing);
    v->addLayout(form);
    bntAddPicture = new QPushButton(QStringLiteral("选择图片"), Panel1);
    bntAddPicture->setObjectName(QStringLiteral("bntAddPicture"));
    v->addWidget(bntAddPicture, 0, Qt::AlignLeft);
    CheckListBox1 = new QListWidget(Panel1);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setIconSize(QSize(kThumb, kThumb));
    // Dragging an item moves it within the list: the upload order.
    CheckListBox1->setDragDropMode(QAbstractItemView::InternalMove);
    CheckListBox1->setDefaultDropAction(Qt::MoveAction);
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(CheckListBox1, 1);
    Button1 = new QPushButton(QStringLiteral("上传以上图片文件"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    v->addWidget(Button1, 0, Qt::AlignLeft);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
    // Initial size only; placePanel sets the height and position on each resize and keeps this
    // width.
    Panel1->resize(640, 480);

    connect(ComboBoxTitle, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTitleChange(); });
    connect(bntAddPicture, &QPushButton::clicked, this, [this] { bntAddPictureClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    try {
        FormShow();
    } catch (const DbError& e) {
        p_.error(e.message());
    }
}

void TFormHuoDongJianYing::FormShow()
{
    // Blocks currentIndexChanged while refilling, so reloading the themes does not clear the
    // picture list through ComboBoxTitleChange.
    const QSignalBlocker quiet(ComboBoxTitle);
    themes_ = svc_.themes();
    ComboBoxTitle->clear();
    for (const PhotoTheme& t : themes_) ComboBoxTitle->addItem(t.text, t.id);
    // No theme is preselected; until one is picked, upload refuses with a message.
    ComboBoxTitle->setCurrentIndex(-1);
}

// Changing the theme discards the chosen pictures, so files picked for one theme are not uploaded
// under another.
void TFormHuoDongJianYing::ComboBoxTitleChange() { CheckListBox1->clear(); }

void TFormHuoDongJianYing::bntAddPictureClick()
{
    addPictures(p_.openFiles(QStringLiteral("选择图片"), QStringLiteral("图片 (*.jpg *.JPG *.bmp *.BMP);;所有文件 (*)")));
}

void TFormHuoDongJianYing::addPictures(const QStringList& files)
{
    for (const QString& f : svc_.acceptChosen(files)) {
        auto* item = new QListWidgetItem(thumbnail(f), f, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        // Items are drag sources but not drop targets, so a drag only reorders the list.
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        item->setCheckState(Qt::Unchecked);
        // The path is also kept in UserRole, which pictures() reads, so the upload does not depend
        // on the item's displayed text.
        item->setData(Qt::UserRole, f);
    }
}

QStringList TFormHuoDongJianYing::pictures() const
{
    QStringList out;
    for (int i = 0; i < CheckListBox1->count(); ++i) out << CheckListBox1->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TFormHuoDongJianYing::movePicture(int from, int to)
{
    // Out-of-range or equal positions leave the list unchanged.
    if (from < 0 || from >= CheckListBox1->count() || to < 0 || to >= CheckListBox1->count() || from == to) return;
    QListWidgetItem* item = CheckListBox1->takeItem(from);
    CheckListBox1->insertItem(to, item);
    CheckListBox1->setCurrentItem(item);
}

void TFormHuoDongJianYing::Button1Click()
{
    if (busy_) return;
    std::optional<int> theme;
    // currentData is the theme id stored by FormShow; with no selection, theme stays empty and
    // upload refuses.
    if (ComboBoxTitle->currentIndex() >= 0) theme = ComboBoxTitle->currentData().toInt();
    const QStringList files = pictures();
    busy_ = true;
    Button1->setEnabled(false);
    bntAddPicture->setEnabled(false);
    ComboBoxTitle->setEnabled(false);
    // At least 1, so an empty list does not turn the bar into a busy indicator; progress then sets
    // values from 1 to n.
    ProgressBar1->setMaximum(std::max(1, int(files.size())));
    int removed = 0;
    try {
        svc_.upload(
            theme, EditShuoMing->text(), ComboBoxWidth->currentText(), files,
            [this](int k) {
                ProgressBar1->setValue(k);
                QApplication::processEvents();
            },
            [&](int) {
                // A stored picture leaves the list, so a stopped upload can go on with the rest.
                delete CheckListBox1->takeItem(0);
                ++removed;
            });
    } catch (const DbError& e) {
        p_.error(e.message());
    }
    // The controls come back the same way after a refusal, a failed file or a database error.
    ProgressBar1->setValue(0);
    ComboBoxTitle->setEnabled(true);
    bntAddPicture->setEnabled(true);
    Button1->setEnabled(true);
    busy_ = false;
}

void TFormHuoDongJianYing::placePanel()
{
    // As tall as the main window allows, but never past this window's own bottom: the backup reminder takes
    // a line of the main window, and the upload button under it would be hidden by the status bar.
    const int mainHeight = mainHeight_ ? mainHeight_() : height() + 75;
    Panel1->resize(Panel1->width(), std::max(200, std::min(mainHeight - 75, height() - 6)));
    // Centred horizontally with a 15-pixel allowance, never left of 0, and three pixels from the
    // top.
    Panel1->move(std::max(0, (width() - Panel1->width() - 15) / 2), 3);
}

void TFormHuoDongJianYing::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placePanel();
}

void TFormHuoDongJianYing::closeEvent(QCloseEvent* e)
{
    // Refuses to close while an upload runs, since processEvents in the progress callback could
    // otherwise deliver a close in the middle of the batch.
    if (busy_) e->ignore();
    else e->accept();
}

}  // namespace oa

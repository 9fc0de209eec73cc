/*
 * Builds a modal window around a printer list and turns the answer into an accepted or rejected
 * dialog result; nothing is printed here. The choice stays in the combo box, whose current text
 * raw printing reads through the global pointer when it is given no printer name. The window
 * object must therefore outlive exec until that print has read it.
 */
#include "DosCikti.h"

#include "AppPaths.h"
#include "MessageSink.h"
#include "TranPrn.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcChooser, "ordivex.chooser")
}

TFDosCikti* FDosCikti = nullptr;

TFDosCikti::TFDosCikti(QWidget* parent)
    : QDialog(parent)
{
    // Also identifies the window in message requests and gives the file name opened on a double
    // click.
    setObjectName(QStringLiteral("FDosCikti"));
    setWindowTitle(QStringLiteral("Yazıcı Seçimi"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Lütfen &Yazıcıyı Seçiniz :"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    PCB = new TPrnComboBox(this);
    PCB->setMinimumWidth(280);
    Label1->setBuddy(PCB);
    PB = new QProgressBar(this);
    PB->setValue(0);
    PB->setTextVisible(false);
    PB->setMaximumHeight(8);
    BitBtn1 = new QPushButton(QStringLiteral("Ya&zdir"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Vazgeç"), this);
    BitBtn2->setFocusPolicy(Qt::ClickFocus);   // Tab skips it
    TranPrn1 = new TTranPrn(this);
    TranPrn1->DefaultMessage = false;

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PCB);
    layout->addWidget(PB);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    PCB->setFocus();

    FDosCikti = this;
}

TFDosCikti::~TFDosCikti()
{
    // A newer chooser may have taken the pointer over; an older one's end must leave that intact.
    if (FDosCikti == this)
        FDosCikti = nullptr;
}

bool TFDosCikti::SelectPrinter(const QString& name)
{
    QStringList entries;
    for (int i = 0; i < PCB->count(); ++i)
        entries << PCB->itemText(i);
    // Entries are copied in list order, so the index found is also the combo box index.
    const int i = FindPrinterEntry(entries, name);
    if (i < 0)
        return false;
    PCB->setCurrentIndex(i);
    // Only a partial match is logged: "laser" selecting "Laser" is silent, "laser" selecting
    // "Laser 2" is not.
    if (entries.at(i).compare(name, Qt::CaseInsensitive) != 0)
        qCInfo(lcChooser).noquote() << "printer" << name << "is not installed; printing on" << entries.at(i);
    return true;
}

int TFDosCikti::exec()
{
    if (IMessageSink* sink = CurrentMessageSink()) {
        TMsgRequest request;
        request.kind = TMsgKind::Confirmation;
        request.caption = windowTitle();
        request.text = PCB->currentText();
        request.source = objectName();
        request.buttons = {BitBtn1->text(), BitBtn2->text()};
        const TMsgAnswer answer = sink->Answer(request);
        const int result = answer == TMsgAnswer::Yes || answer == TMsgAnswer::Ok ? QDialog::Accepted : QDialog::Rejected;
        // Keeps result() in step with the return value, since no dialog ran to set it.
        setResult(result);
        return result;
    }
    // Centred on the screen, as the chooser always opened.
    adjustSize();
    // Needs the final size from adjustSize: a 300x120 window on a 1920x1080 area at the origin
    // goes to 959-149, 539-59, that is 810, 480.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    return QDialog::exec();
}

void TFDosCikti::mouseDoubleClickEvent(QMouseEvent* event)
{
    QDialog::mouseDoubleClickEvent(event);
    // Eight characters of the object name give "Lng/FDosCikt.Lng".
    const QString file = AppPaths::Resolve(QStringLiteral("Lng/") + objectName().left(8) + QStringLiteral(".Lng"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

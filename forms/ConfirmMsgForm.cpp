/*
 * Shows or answers a message box, one form serving as question, information, warning and error.
 * The static calls go through Run, which creates the form, fills it with Prepare and gets a result
 * from Execute. An installed message sink gives that result without a window; otherwise the form
 * is shown modally. For a showing, FormShow fits the window to the text, and LayoutContent and
 * UpdateMsgHost place the parts and keep the scrolled widgets in step. Prepare must come first,
 * since the later steps read the style, text and visible buttons it leaves.
 */
#include "ConfirmMsgForm.h"

#include "Abort.h"
#include "Format.h"
#include "MessageSink.h"
#include "ProgramValues.h"
#include "TextHelpers.h"
#include "Translate.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The design size of the dialog's client area; the anchored parts keep their distance
// to its edges.
constexpr int kDesignWidth = 424;
constexpr int kDesignHeight = 120;

// The four icons share one place and start hidden; Prepare shows the one for its style. Scaled
// contents let FormShow change the label's size without loading another pixmap.
QLabel* MakeIcon(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(12, 17, 37, 40);
    image->setScaledContents(true);
    image->setPixmap(parent->style()->standardIcon(pixmap).pixmap(48, 48));
    image->hide();
    return image;
}

QFrame* MakeEdge(QWidget* parent, const char* name)
{
    auto* edge = new QFrame(parent);
    edge->setObjectName(QLatin1String(name));
    // Without this a plain child frame would not paint its background, and the red would not be
    // seen.
    edge->setAutoFillBackground(true);
    QPalette palette = edge->palette();
    palette.setColor(QPalette::Window, Qt::red);
    edge->setPalette(palette);
    edge->hide();
    return edge;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(width);
    button->setMinimumHeight(25);
    // The height follows the button bar, while the width stays fixed until FormShow sets another.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

// Counts line breaks in the text, not wrapped lines: "a\nb" gives 2 and an empty text gives 1.
int LineCount(const QString& text)
{
    return int(text.count(u'\n')) + 1;
}

} // namespace

TFConfirmMsgForm::TFConfirmMsgForm(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FConfirmMsgForm"));
    setWindowTitle(QStringLiteral("Mesaj"));
    // Dialog border without border icons, above the other windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(kDesignWidth, kDesignHeight);

    cxScrollBox1 = new QScrollArea(this);
    cxScrollBox1->setObjectName(QStringLiteral("cxScrollBox1"));
    cxScrollBox1->setFrameShape(QFrame::NoFrame);
    // Content is sized by LayoutContent and eventFilter; a resizable widget would be sized by the
    // scroll area instead.
    cxScrollBox1->setWidgetResizable(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(cxScrollBox1);

    // Has no parent yet; setWidget at the end of the construction hands it to cxScrollBox1, which
    // then owns it.
    Content = new QWidget;
    Content->setObjectName(QStringLiteral("Content"));
    Content->resize(kDesignWidth, kDesignHeight);

    Image1 = MakeIcon(Content, "Image1", QStyle::SP_MessageBoxQuestion);
    Image2 = MakeIcon(Content, "Image2", QStyle::SP_MessageBoxInformation);
    Image3 = MakeIcon(Content, "Image3", QStyle::SP_MessageBoxCritical);
    Image4 = MakeIcon(Content, "Image4", QStyle::SP_MessageBoxWarning);
    pTop = MakeEdge(Content, "pTop");
    pBottom = MakeEdge(Content, "pBottom");
    pLeft = MakeEdge(Content, "pLeft");
    pRight = MakeEdge(Content, "pRight");

    Panel2 = new QFrame(Content);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    Panel1 = new QFrame(Panel2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(41);
    bar->addWidget(Panel1);
    auto* copyLayout = new QHBoxLayout(Panel1);
    copyLayout->setContentsMargins(2, 2, 2, 2);
    BitBtn1 = new QToolButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoRaise(true);
    BitBtn1->setToolTip(QStringLiteral("Mesajı clipboarda kopyalar."));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Copying must not take the keyboard focus away from the answer buttons.
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    copyLayout->addWidget(BitBtn1);
    connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });

    Panel3 = new QFrame(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    bar->addWidget(Panel3, 1);
    auto* buttons = new QHBoxLayout(Panel3);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    BtnPost = MakeButton(Panel3, "BtnPost", QStringLiteral("&Evet"), 96);
    BtnPost->setDefault(true);
    buttons->addWidget(BtnPost);
    Panel4 = new QWidget(Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedWidth(4);
    buttons->addWidget(Panel4);
    btnNo = MakeButton(Panel3, "btnNo", QStringLiteral("&Hayır"), 96);
    buttons->addWidget(btnNo);
    Panel5 = new QWidget(Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedWidth(5);
    buttons->addWidget(Panel5);
    btnCancel = MakeButton(Panel3, "btnCancel", QStringLiteral("&Vazgeç"), 95);
    btnCancel->hide();
    buttons->addWidget(btnCancel);
    // The same button serves as "Evet" and "Tamam" and gives mrOk for both, which is why the
    // Confirm functions compare with mrOk and not with a yes value.
    connect(BtnPost, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    cxScrollBox2 = new QScrollArea(Content);
    cxScrollBox2->setObjectName(QStringLiteral("cxScrollBox2"));
    cxScrollBox2->setFrameShape(QFrame::NoFrame);
    cxScrollBox2->setWidgetResizable(false);
    MsgHost = new QWidget;
    MsgHost->setObjectName(QStringLiteral("MsgHost"));
    lblmsg = new QLabel(MsgHost);
    lblmsg->setObjectName(QStringLiteral("lblmsg"));
    // The message is translated as a message by the dialog itself, never as a label.
    lblmsg->setProperty("noTranslate", true);
    // Messages may contain characters that look like markup; as plain text they are shown as they
    // stand.
    lblmsg->setTextFormat(Qt::PlainText);
    lblmsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblmsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont msgFont(QStringLiteral("MS Sans Serif"));
    msgFont.setPixelSize(13);
    lblmsg->setFont(msgFont);
    lblmsg->move(3, 10);
    cxScrollBox2->setWidget(MsgHost);
    cxScrollBox1->setWidget(Content);

    // The viewports are watched rather than the scroll areas, because a scroll bar that appears
    // changes the viewport's size alone. eventFilter uses both boxes and Content, so the filters
    // go in after these exist.
    cxScrollBox1->viewport()->installEventFilter(this);
    cxScrollBox2->viewport()->installEventFilter(this);
    // Gives the parts their design places at once; FormShow later reads the position of
    // cxScrollBox2 from here.
    LayoutContent(kDesignWidth, kDesignHeight);
}

TFConfirmMsgForm::~TFConfirmMsgForm() = default;

void TFConfirmMsgForm::FormCreate()
{
    TFormML::FormCreate();
    NoShowInWindowList = true;
}

// A null Args means the text is used as it stands, while an empty list still sends it through
// Format. The style decides which icon and buttons appear, and showCancel matters for questions
// alone.
void TFConfirmMsgForm::Prepare(TStyle style, const QString& Msg, const QVariantList* Args, bool showCancel)
{
    m_style = style;
    if (style == TStyle::Confirm) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        btnNo->show();
        btnCancel->setVisible(showCancel);
    } else {
        btnNo->hide();
        // ApplyShowTexts recognises this caption by an exact comparison, so a change here must be
        // made there too.
        BtnPost->setText(QStringLiteral("&Tamam"));
        BtnPost->setDefault(true);
    }

    lblmsg->setText(Args ? Format(Msg, *Args) : Msg);
    // Kept without arguments or translation, so Request can give a sink the source text beside the
    // shown one.
    OrgMsg = Msg;
    const QString key = FoldTurkish(Msg).toUpper();

    switch (style) {
    case TStyle::Confirm: Image1->show(); break;
    case TStyle::Information: Image2->show(); break;
    case TStyle::Error: Image3->show(); break;
    case TStyle::Warning: Image4->show(); break;
    }
    // The red edge marks errors given without arguments; an error with arguments shows its icon
    // alone.
    if (style == TStyle::Error && !Args) {
        pTop->show();
        pBottom->show();
        pLeft->show();
        pRight->show();
    }

    if (Program().TranslateOn) {
        // A message the dictionary lacks comes back as its key; so does one whose entry
        // differs only in Turkish letters, "&", case or blanks. Either keeps the source.
        const QString translated = TranslateText(Msg, 1);
        // The source text is looked up before the arguments go in, so one entry serves every
        // value; Format is then applied to the translation.
        if (FoldTurkish(translated).toUpper() != key)
            lblmsg->setText(Args ? Format(translated, *Args) : translated);
    }
    lblmsg->adjustSize();
}

// Sets the captions and title for both ways out, the window and the sink, so that a sink receives
// the same wording a person would see. A second call does no harm to the first button, as "&Yes"
// and "&OK" match neither comparison.
void TFConfirmMsgForm::ApplyShowTexts()
{
    TFormML::FormShow();
    if (Program().TranslateOn) {
        if (BtnPost->text() == QStringLiteral("&Evet"))
            BtnPost->setText(QStringLiteral("&Yes"));
        else if (BtnPost->text() == QStringLiteral("&Tamam"))
            BtnPost->setText(QStringLiteral("&OK"));
        btnNo->setText(QStringLiteral("&No"));
    }
    // The program's title as its windows show it (its short name when it has none), in
    // Turkish like every other text of the box.
    const QString program = Program().AppTitle.isEmpty() ? Program().ProgName : Program().AppTitle;
    // A window system that adds the program's title to every window gets it once.
    setWindowTitle(program.isEmpty() || program == QGuiApplication::applicationDisplayName()
                       ? QStringLiteral("Mesaj")
                       : program + QStringLiteral(" - Mesaj"));
}

void TFConfirmMsgForm::FormShow()
{
    // The ratios of the design, so the buttons, icons and copy panel grow with the form.
    const int ratioBtnW = std::max(1, width() / std::max(1, BtnPost->width()));
    // Taken before anything is resized. At the design width of 424 the button ratio is 424 / 96 =
    // 4, this one 424 / 41 = 10 and the icon's 424 / 37 = 11, all rounded down; at a width of 800
    // the buttons then become 200 and the panel 80 wide. The inner max keeps a zero width from
    // dividing.
    const int ratioPanel = std::max(1, width() / std::max(1, Panel1->width()));
    const int ratioImgW = std::max(1, width() / std::max(1, Image1->width()));
    const int ratioImgH = std::max(1, height() / std::max(1, Image1->height()));

    ApplyShowTexts();

    lblmsg->adjustSize();
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = scr ? scr->geometry().size() : QSize(1024, 768);

    // Sizes here are of the client area; the screen limits apply to the whole window
    // with its frame.
    const int frameW = std::max(0, frameGeometry().width() - width());
    // Until the window has a frame both geometries are equal and the frame counts as 0.
    const int frameH = std::max(0, frameGeometry().height() - height());
    int w = width();
    int h = height();
    // A label 400 wide wants 49 + 400 + 3 + 50 = 502, so the window becomes 502 wide. One of 300
    // wants 402, which is below the limit of 450, and the width stays as it was.
    const int wanted = cxScrollBox2->x() + lblmsg->width() + lblmsg->x() + 50;
    if (wanted > 450)
        w = wanted;
    // A window that would pass the right edge from its present position is cut to the screen less
    // 100: on a screen 1024 wide, 924 including the frame.
    if (x() + w + frameW > screenSize.width())
        w = screenSize.width() - 100 - frameW;

    const int lines = LineCount(lblmsg->text());
    const int textHeight = QFontMetrics(font()).height();
    // Room for the lines is added to the present height: three lines of 16 on a height of 120 give
    // 120 + 48 + 2 = 170.
    h += lines * textHeight + 2;
    m_msgVertRange = 0;
    // A text too tall for the screen gets a vertical range, which makes MsgHost taller than its
    // viewport so that it scrolls. A range of 0 means the host just follows the viewport.
    if (screenSize.height() < h + frameH) {
        h = screenSize.height() - frameH;
        lblmsg->resize(lblmsg->width(), lines * textHeight);
        m_msgVertRange = lblmsg->height();
    }

    // The scroll box keeps its distance to the form's edges.
    const int boxWidth = w - (kDesignWidth - 366 - 49) - cxScrollBox2->x();
    // The box is 9 + 49 = 58 narrower than the window, 366 at the design width. At 502 it is 444
    // wide, so a label ending at 403 needs no range; one ending beyond the box sets the range to
    // its right end.
    m_msgHorzRange = lblmsg->x() + lblmsg->width() > boxWidth ? lblmsg->x() + lblmsg->width() : 0;

    // 17 is also the top of the icons, so text and icon start level.
    if (lblmsg->y() < 17)
        lblmsg->move(lblmsg->x(), 17);

    // The buttons stand aligned in the bar, whose height they take; only their width grows.
    for (QPushButton* button : {BtnPost, btnNo, btnCancel})
        button->setFixedWidth(w / ratioBtnW);
    // The icon grows with the form but keeps its shape and stays left of the text,
    // which would otherwise cover part of it.
    for (QLabel* image : {Image1, Image2, Image3, Image4}) {
        // With the box at 49 and the icon at 12 the room is 35. In a window of 424 by 170 the
        // other limits are 38 and 56, so the icon becomes 35 square.
        const int room = std::max(16, cxScrollBox2->x() - image->x() - 2);
        const int side = std::min({w / ratioImgW, h / ratioImgH, room});
        image->resize(side, side);
    }
    Panel1->setFixedWidth(w / ratioPanel);
    // When the copy panel and the label together are wider than the window, LayoutContent widens
    // Content and the outer box scrolls.
    m_contentHorzRange = Panel1->width() + lblmsg->width();

    // The ranges are complete by now, as the resize may already reach eventFilter, which reads
    // them.
    setFixedSize(w, h);
    if (scr) {
        const QRect area = scr->geometry();
        move(area.x() + (area.width() - w - frameW) / 2, area.y() + (area.height() - h - frameH) / 2);
    }
    LayoutContent(w, h);
    update();
}

void TFConfirmMsgForm::LayoutContent(int w, int h)
{
    const int outerRange = std::max(w, m_contentHorzRange);
    // The horizontal scroll bar takes its height from the viewport; without this the bottom parts
    // would lie beneath it.
    if (outerRange > w)
        h -= cxScrollBox1->horizontalScrollBar()->sizeHint().height();
    Content->resize(outerRange, h);

    // The edges follow the window's width, not the wider content, so they frame what is visible
    // before any scrolling.
    pTop->setGeometry(0, 0, w, 1);
    pBottom->setGeometry(0, h - 1, w, 1);
    pLeft->setGeometry(0, 0, 1, h);
    pRight->setGeometry(w - 1, 0, 1, h);
    // 120 - 72 = 48 sets the bar 48 above the bottom; being 38 high, it leaves 10 below it.
    Panel2->setGeometry(8, h - (kDesignHeight - 72), w - 16, 38);
    // At the design size this spans 49 to 415 across and 10 to 74 down; a larger window adds its
    // growth to the box.
    cxScrollBox2->setGeometry(49, 10, w - 49 - (kDesignWidth - 366 - 49), h - 10 - (kDesignHeight - 74));
    UpdateMsgHost();
}

void TFConfirmMsgForm::UpdateMsgHost()
{
    const QSize view = cxScrollBox2->viewport()->size();
    const int hostW = std::max({view.width(), m_msgHorzRange, 1});
    const int hostH = std::max({view.height(), m_msgVertRange, 1});
    // Resizing the host can show or hide a scroll bar, whose viewport change calls this again; the
    // comparison ends that round once the size fits.
    if (MsgHost->size() != QSize(hostW, hostH))
        MsgHost->resize(hostW, hostH);
}

// Keeps the scrolled widgets at least as large as their viewports when these change. The event is
// passed on to the base, not consumed.
bool TFConfirmMsgForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == cxScrollBox2->viewport())
            UpdateMsgHost();
        else if (watched == cxScrollBox1->viewport())
            Content->resize(std::max(cxScrollBox1->viewport()->width(), m_contentHorzRange),
                            cxScrollBox1->viewport()->height());
    }
    return TFormML::eventFilter(watched, e);
}

void TFConfirmMsgForm::BitBtn1Click()
{
    // Copies the text as shown, with arguments and translation applied.
    QGuiApplication::clipboard()->setText(lblmsg->text());
}

// Describes the box from its widgets, so Prepare and ApplyShowTexts have to run before it for the
// caption and buttons to be right.
TMsgRequest TFConfirmMsgForm::Request() const
{
    TMsgRequest request;
    switch (m_style) {
    case TStyle::Confirm: request.kind = TMsgKind::Confirmation; break;
    case TStyle::Information: request.kind = TMsgKind::Information; break;
    case TStyle::Warning: request.kind = TMsgKind::Warning; break;
    case TStyle::Error: request.kind = TMsgKind::Error; break;
    }
    request.caption = windowTitle();
    request.text = lblmsg->text();
    request.source = OrgMsg;
    for (QPushButton* button : {BtnPost, btnNo, btnCancel})
        if (!button->isHidden())
            request.buttons.append(button->text());
    return request;
}

int TFConfirmMsgForm::Execute()
{
    EnsureCreated();
    // Asked before any window opens. Ok and Yes both become mrOk, the result of the first button,
    // so callers cannot tell a sink's answer from a person's.
    if (IMessageSink* sink = CurrentMessageSink()) {
        ApplyShowTexts();
        switch (sink->Answer(Request())) {
        case TMsgAnswer::Ok:
        case TMsgAnswer::Yes: return mrOk;
        case TMsgAnswer::No: return mrNo;
        case TMsgAnswer::Cancel: return mrCancel;
        }
        // Reached by a value outside the cases above, which then counts as a cancel.
        return mrCancel;
    }
    return ShowModal();
}

// The form lives for this one call and is destroyed on return; just the result number leaves.
int TFConfirmMsgForm::Run(TStyle style, const QString& Msg, const QVariantList* Args, bool showCancel)
{
    auto dialog = CreateForm<TFConfirmMsgForm>();
    dialog->Prepare(style, Msg, Args, showCancel);
    return dialog->Execute();
}

// Returns the window now showing the text, or null when a sink took the message. A window passed
// as open is filled again and returned, so it must still exist.
TFConfirmMsgForm* TFConfirmMsgForm::ShowNonModal(const QString& Msg, TFConfirmMsgForm* open)
{
    if (open) {
        open->Prepare(TStyle::Warning, Msg, nullptr, false);
        open->raise();
        return open;
    }
    auto dialog = CreateForm<TFConfirmMsgForm>();
    dialog->Prepare(TStyle::Warning, Msg, nullptr, false);
    if (IMessageSink* sink = CurrentMessageSink()) {
        dialog->ApplyShowTexts();
        sink->Answer(dialog->Request());
        return nullptr;
    }
    // Ownership passes from the smart pointer to the window, which deletes itself on closing. The
    // returned pointer is valid until then and no longer.
    TFConfirmMsgForm* form = dialog.release();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setModal(false);
    form->setWindowModality(Qt::NonModal);
    // Without a modal loop to end, the button closes the window.
    connect(form->BtnPost, &QPushButton::clicked, form, &QWidget::close);
    form->show();
    return form;
}

bool TFConfirmMsgForm::Confirm(const QString& Msg)
{
    // Without a cancel choice, a result other than mrOk counts as no.
    return Run(TStyle::Confirm, Msg, nullptr, false) == mrOk;
}

bool TFConfirmMsgForm::Confirm(const QString& Msg, const QVariantList& Args)
{
    return Run(TStyle::Confirm, Msg, &Args, false) == mrOk;
}

bool TFConfirmMsgForm::Confirm(const QString& Msg, bool CanCancel)
{
    const int result = Run(TStyle::Confirm, Msg, nullptr, CanCancel);
    // A cancel is kept apart from a refusal: it goes to Abort, while "Hayır" gives false.
    if (result == mrCancel)
        Abort();
    return result == mrOk;
}

bool TFConfirmMsgForm::Confirm(const QString& Msg, bool CanCancel, const QVariantList& Args)
{
    const int result = Run(TStyle::Confirm, Msg, &Args, CanCancel);
    // The same rule as above, here for a text with arguments.
    if (result == mrCancel)
        Abort();
    return result == mrOk;
}

void TFConfirmMsgForm::ShowMsg(const QString& Msg)
{
    Run(TStyle::Information, Msg, nullptr, false);
}

void TFConfirmMsgForm::ShowMsg(const QString& Msg, const QVariantList& Args)
{
    Run(TStyle::Information, Msg, &Args, false);
}

void TFConfirmMsgForm::ShowWarning(const QString& Msg)
{
    Run(TStyle::Warning, Msg, nullptr, false);
}

void TFConfirmMsgForm::ShowWarning(const QString& Msg, const QVariantList& Args)
{
    Run(TStyle::Warning, Msg, &Args, false);
}

void TFConfirmMsgForm::ShowError(const QString& Msg)
{
    Run(TStyle::Error, Msg, nullptr, false);
    // Comes after Run, so the message has been answered by a person or a sink before the work is
    // broken off.
    Abort();
}

void TFConfirmMsgForm::ShowError(const QString& Msg, const QVariantList& Args)
{
    // Passing the arguments also means that Prepare leaves out the red edge.
    Run(TStyle::Error, Msg, &Args, false);
    Abort();
}

/*
 * Manages the documents kept in a folder for one record: listing, adding, deleting, opening and
 * scanning them. The documents form shows the folder through one file system model shared by two
 * views, and it writes an audit entry for each file added or removed. Its scanning window gets an
 * image from a scanner, previews it and saves it into the form's folder, logging through the same
 * form. The caller has to set the folder and the record's identity before the form is shown, since
 * FormShow derives the rest from them.
 */
#include "StdBelge.h"

#include "GridLayout.h"
#include "Helpers.h"
#include "MessageSink.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "SchemaUpkeep.h"
#include "Settings.h"
#include "SharedRoutines.h"

#include <QApplication>
#include <QPainter>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <qrencode.h>

namespace {

// Caption and pattern pairs separated by "|", used as the default when the setting has no value of
// its own.
const QString kAllowedTypes = QStringLiteral(
    "Word Belge|*.doc*|Excel Belge|*.xls*|Resim Belge|*.jpg|Resim Belge|*.png|Text Belge|*.txt|PDF|*.pdf");

// The Yes/No question box captioned as given; true for Yes.
bool askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
    // With a message sink installed the question goes there and no window opens. The box is still
    // built first, because its button texts are passed on in the request.
    if (IMessageSink* sink = CurrentMessageSink()) {
        TMsgRequest request;
        request.kind = TMsgKind::Confirmation;
        request.caption = caption;
        request.text = text;
        request.source = text;
        for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No})
            request.buttons.append(box.button(which)->text());
        return sink->Answer(request) == TMsgAnswer::Yes;
    }
    return box.exec() == QMessageBox::Yes;
}

QString withSeparator(const QString& folder)
{
    // Adds the slash just when it is missing, so it can be applied repeatedly. An empty folder
    // becomes "/", so a real folder has to be given.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// Hands out a reference to the one stored function, so assigning to it changes how documents are
// opened from then on. The default reports whether xdg-open was started, not whether it managed to
// show the document.
std::function<bool(const QString& path)>& DocumentLauncher()
{
    static std::function<bool(const QString&)> launcher = [](const QString& path) {
        // An absolute path never starts with "-", so the launcher cannot take it for an option.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()});
    };
    return launcher;
}

QString RecordDocumentFolder(const QString& root, const QString& recordKey)
{
    // The separator is added after the root and after the key: "/belge" and "15" give
    // "/belge/15/", provided SafePathComponent keeps "15" as it is.
    return withSeparator(withSeparator(root) + SafePathComponent(recordKey));
}

bool IsSafeDocumentName(const QString& name)
{
    // A name that SafePathComponent would change is refused, so the user never gets a file under a
    // name other than the one typed.
    return !name.isEmpty() && SafePathComponent(name) == name;
}

QImage QrCodeImage(const QString& text, int scale)
{
    // Kept in a variable because the encoder receives a pointer into these bytes.
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart. The result is null when encoding fails, for example on text that is
    // too long, and the caller then gets a null image.
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    // The white margin of 4 modules on every side is part of the symbol; readers need it to find
    // the code. A symbol 21 modules wide at scale 2 gives (21 + 8) * 2 = 58 pixels.
    const int quiet = 4;
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        for (int y = 0; y < code->width; ++y)
            for (int x = 0; x < code->width; ++x)
                if (code->data[y * code->width + x] & 1)
                    painter.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    }
    // The symbol belongs to the caller and has to be released with the library's own function.
    QRcode_free(code);
    return image;
}

// --- Documents form ------------------------------------------------------------------------

TFStdBelge::TFStdBelge(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FStdBelge"));
    setWindowTitle(QStringLiteral("İlgili Dökümanlar"));
    resize(720, 480);

    Model = new QFileSystemModel(this);
    // Folders are not in the filter, so subfolders do not appear, while hidden files do.
    Model->setFilter(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Files that do not match the name filter are hidden instead of being shown greyed out.
    Model->setNameFilterDisables(false);
    // Keeps the views from changing files through the model; removal goes through DeleteDocuments,
    // which asks and logs.
    Model->setReadOnly(true);

    auto* layout = new QVBoxLayout(Panel3);
    SLV = new QStackedWidget(Panel3);
    SLV->setObjectName(QStringLiteral("SLV"));
    SLVList = new QListView(SLV);
    SLVList->setModel(Model);
    SLVDetail = new QTreeView(SLV);
    SLVDetail->setModel(Model);
    SLVDetail->setRootIsDecorated(false);
    SLVDetail->setItemsExpandable(false);
    // Both views share one selection, so it survives a change of view and SelectedFiles can read
    // it from SLVList. This has to follow setModel, which gives a view a fresh selection model.
    SLVDetail->setSelectionModel(SLVList->selectionModel());
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(SLVList), static_cast<QAbstractItemView*>(SLVDetail)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            RunGuarded([&] { OpenDocument(Model->filePath(index)); });
        });
    }
    SLV->addWidget(SLVList);
    SLV->addWidget(SLVDetail);
    layout->addWidget(SLV, 1);

    auto* bottom = new QHBoxLayout;
    auto* box = new QGroupBox(Panel3);
    box->setObjectName(QStringLiteral("rgtip"));
    auto* boxLayout = new QHBoxLayout(box);
    rgtip = new QButtonGroup(this);
    // The ids follow the order of the captions and are the values rgtipClick expects: 0 icons, 1
    // list, 2 details.
    int id = 0;
    for (const QString& caption : {QStringLiteral("Resim"), QStringLiteral("Liste"), QStringLiteral("Detay")}) {
        auto* radio = new QRadioButton(caption, box);
        rgtip->addButton(radio, id++);
        boxLayout->addWidget(radio);
    }
    rgtip->button(2)->setChecked(true);
    connect(rgtip, &QButtonGroup::idClicked, this, [this](int index) { rgtipClick(index); });
    bottom->addWidget(box);
    bottom->addStretch(1);
    QrCode = new QLabel(Panel3);
    QrCode->setObjectName(QStringLiteral("QrCode"));
    bottom->addWidget(QrCode);
    BBEkle = new QPushButton(QStringLiteral("&Ekle"), Panel3);
    BBEkle->setObjectName(QStringLiteral("BBEkle"));
    BBSil = new QPushButton(QStringLiteral("&Sil"), Panel3);
    BBSil->setObjectName(QStringLiteral("BBSil"));
    BBTara = new QPushButton(QStringLiteral("&Tara"), Panel3);
    BBTara->setObjectName(QStringLiteral("BBTara"));
    for (QPushButton* b : {BBEkle, BBSil, BBTara})
        bottom->addWidget(b);
    layout->addLayout(bottom);
    connect(BBEkle, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(BBSil, &QPushButton::clicked, this, [this] { RunGuarded([this] { BBSilClick(); }); });
    connect(BBTara, &QPushButton::clicked, this, [this] { RunGuarded([this] { BBTaraClick(); }); });

    // "&Ekle" takes the place of the base form's OK button; its cancel button closes.
    BtnPost->hide();
    BtnVazgec->setText(QStringLiteral("&Kapat"));
    // Drops the connections made earlier between the button and this form, so a click runs just
    // the handler connected next.
    disconnect(BtnVazgec, nullptr, this, nullptr);
    connect(BtnVazgec, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnVazgecClick(); }); });
    // Checking the radio button in code does not emit idClicked, so the matching view is selected
    // by hand.
    rgtipClick(2);
}

// The scanning window works on this form's folder and log, so it must not stay open after the form
// is gone.
TFStdBelge::~TFStdBelge()
{
    if (Tara)
        delete Tara.data();
}

// The folder, the name filter, the tooltips and the QR code are all taken over here, so HedefDizin
// and HdfFilterFileExt have to be set before the form is shown. If the folder cannot be created,
// the user is told and the form still opens.
void TFStdBelge::FormShow()
{
    TFSimple::FormShow();
    HedefDizin = withSeparator(HedefDizin);
    if (!QDir().mkpath(HedefDizin))
        ShowMsg(HedefDizin + QStringLiteral(" : klasör oluşturulamadı"));
    // The model watches the folder set here, so files added or deleted later appear without a
    // refresh. Both views also need the returned index as their root, otherwise they would start
    // at the top of the file system.
    const QModelIndex root = Model->setRootPath(HedefDizin);
    SLVList->setRootIndex(root);
    SLVDetail->setRootIndex(root);
    Model->setNameFilters(HdfFilterFileExt.isEmpty() ? QStringList() : QStringList {HdfFilterFileExt});
    for (QAbstractButton* b : rgtip->buttons())
        b->setToolTip(HedefDizin);
    // Carries the full folder path, the same text as the tooltip. If encoding failed, the null
    // image leaves the label empty.
    QrCode->setPixmap(QPixmap::fromImage(QrCodeImage(HedefDizin, 2)));
    QrCode->setToolTip(HedefDizin);
}

// Icons and list are two modes of SLVList; details is a view of its own, which is why it returns
// early.
void TFStdBelge::rgtipClick(int index)
{
    if (index == 2) {
        SLV->setCurrentWidget(SLVDetail);
        return;
    }
    SLVList->setViewMode(index == 0 ? QListView::IconMode : QListView::ListMode);
    SLV->setCurrentWidget(SLVList);
}

void TFStdBelge::BtnPostClick()
{
    const QString allowed = ReadSetting(QStringLiteral("Belge"), QStringLiteral("Izin Verilen Belge Turleri"), kAllowedTypes);
    const QString defaultType = ReadSetting(QStringLiteral("Belge"), QStringLiteral("Varsayilan Belge Turu"), QStringLiteral("*"));
    QFileDialog dialog(this, QStringLiteral("Dosyayı Seçiniz"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A blank setting lifts the restriction: the dialog then has neither filters nor a default
    // suffix.
    if (!allowed.trimmed().isEmpty()) {
        const QStringList filters = FileDialogFilters(allowed);
        dialog.setNameFilters(filters);
        if (!filters.isEmpty())
            dialog.selectNameFilter(filters.first());
        // "*.pdf" or "pdf" gives the suffix; "*" leaves names as typed.
        QString ext = HdfFilterFileExt.isEmpty() ? defaultType : HdfFilterFileExt;
        // Takes what follows the last dot. "*.pdf" gives "pdf", while "*.doc*" gives "doc*", which
        // still holds a wildcard and so sets no suffix.
        ext = ext.section(QLatin1Char('.'), -1);
        if (!ext.contains(QLatin1Char('*')) && !ext.contains(QLatin1Char('?')))
            dialog.setDefaultSuffix(ext);
    }
    TFSimple::BtnPostClick();
    if (ExecModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    AddDocument(dialog.selectedFiles().first());
}

// Copies the file into the record's folder under its own name. The audit entry is written after
// the copy has succeeded, so a failed one leaves no trace in the log.
bool TFStdBelge::AddDocument(const QString& source)
{
    const QString target = withSeparator(HedefDizin) + QFileInfo(source).fileName();
    // The copy routine shows its own failure.
    if (!CopyFileStream(source, target))
        return false;
    LogDocument(QStringLiteral("EKLE"), target);
    return true;
}

QStringList TFStdBelge::SelectedFiles() const
{
    QModelIndexList rows = SLVList->selectionModel()->selectedRows();
    // Positions are asked of the visible view, since the two views lay the same files out
    // differently.
    const QAbstractItemView* view = currentView();
    // View order: by the rectangle the view draws the entry in, top to bottom, then left to right.
    std::sort(rows.begin(), rows.end(), [view](const QModelIndex& a, const QModelIndex& b) {
        const QRect ra = view->visualRect(a), rb = view->visualRect(b);
        // In the icon view the files of one row share a top, so the left edge decides: entries at
        // (0, 100), (80, 0) and (0, 0), given as top and left, come out as (0, 0), (0, 100), (80,
        // 0).
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    QStringList paths;
    for (const QModelIndex& index : rows)
        paths << Model->filePath(index);
    return paths;
}

void TFStdBelge::BBSilClick()
{
    DeleteDocuments(SelectedFiles());
}

// Asks about each file separately. A No or a failed removal skips that file and goes on with the
// next, and the result counts the files really removed: of three files with one refused and one
// failing, it returns 1.
int TFStdBelge::DeleteDocuments(const QStringList& paths)
{
    int deleted = 0;
    for (const QString& path : paths) {
        if (!askYesNo(QStringLiteral("Dikkat"), QStringLiteral("Seçilen dosya(lar) silinecektir emin misiniz?")))
            continue;
        QFile file(path);
        if (!file.remove()) {
            ShowMsg(path + QStringLiteral(" : ") + file.errorString());
            continue;
        }
        ++deleted;
        // Logged after the removal, so the log names no file that is still there.
        LogDocument(QStringLiteral("SIL"), path);
    }
    return deleted;
}

// Shared by adding, deleting and scanning. TableName and RecordID say which record the entry
// belongs to, so they must be set before a document is changed.
void TFStdBelge::LogDocument(const QString& operation, const QString& path) const
{
    WriteAuditLog(TableName, RecordID, operation, QStringLiteral("BELGE -> ") + path);
}

void TFStdBelge::BBTaraClick()
{
    // One scanning window at a time: a further click brings the open one to the front. It deletes
    // itself when closed, so Tara must be null again by then for the next click to create a new
    // one.
    if (!Tara) {
        Tara = new TFStdBelgeTara(this);
        Tara->setAttribute(Qt::WA_DeleteOnClose);
    }
    Tara->show();
    Tara->raise();
}

void TFStdBelge::BtnVazgecClick()
{
    TFSimple::BtnVazgecClick();
    close();
}

void TFStdBelge::OpenDocument(const QString& path)
{
    // A listed file may have disappeared in the meantime, and a path can also name a folder; both
    // are ignored without a message.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (!DocumentLauncher()(path))
        ShowMsg(QStringLiteral("Belge açılamadı : ") + path);
}

QAbstractItemView* TFStdBelge::currentView() const
{
    return SLV->currentWidget() == SLVDetail ? static_cast<QAbstractItemView*>(SLVDetail)
                                             : static_cast<QAbstractItemView*>(SLVList);
}

// --- Source settings -------------------------------------------------------------------------

TFScanAyar::TFScanAyar(const TScanChoices& choices, const TScanSettings& settings, QWidget* parent)
    : TFormML(parent)
    , m_base(settings)
{
    setObjectName(QStringLiteral("FScanAyar"));
    setWindowTitle(QStringLiteral("Tarayıcı Ayarları"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    CBMode = new QComboBox(this);
    CBMode->setObjectName(QStringLiteral("CBMode"));
    CBMode->addItems(choices.modes);
    // A setting made earlier wins; without one the device's current value is shown. A value
    // missing from the list leaves the selection unchanged, because this combo is not editable.
    // The source below works the same way.
    CBMode->setCurrentText(settings.mode.isEmpty() ? choices.current.mode : settings.mode);
    CBSource = new QComboBox(this);
    CBSource->setObjectName(QStringLiteral("CBSource"));
    CBSource->addItems(choices.sources);
    CBSource->setCurrentText(settings.source.isEmpty() ? choices.current.source : settings.source);
    CBResolution = new QComboBox(this);
    CBResolution->setObjectName(QStringLiteral("CBResolution"));
    // A range arrives as exactly two numbers, lowest and highest. Any value between them may be
    // typed, and the usual ones inside are offered: a range of 50 to 400 lists 75, 100, 150, 200
    // and 300 but not 600.
    if (choices.rangeResolution && choices.resolutions.size() == 2) {
        CBResolution->setEditable(true);
        CBResolution->setValidator(new QIntValidator(choices.resolutions[0], choices.resolutions[1], CBResolution));
        for (int dpi : {75, 100, 150, 200, 300, 600})
            if (dpi >= choices.resolutions[0] && dpi <= choices.resolutions[1])
                CBResolution->addItem(QString::number(dpi));
    } else {
        for (int dpi : choices.resolutions)
            CBResolution->addItem(QString::number(dpi));
    }
    const int dpi = settings.resolution > 0 ? settings.resolution : choices.current.resolution;
    if (dpi > 0)
        CBResolution->setCurrentText(QString::number(dpi));
    form->addRow(QStringLiteral("Renk"), CBMode);
    form->addRow(QStringLiteral("Kaynak"), CBSource);
    form->addRow(QStringLiteral("Çözünürlük (dpi)"), CBResolution);
    // A box with nothing to offer is disabled, and Settings() then keeps the value the dialog was
    // opened with.
    CBMode->setEnabled(CBMode->count() > 0);
    CBSource->setEnabled(CBSource->count() > 0);
    CBResolution->setEnabled(CBResolution->count() > 0);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnTamam = new QPushButton(QStringLiteral("&Tamam"), this);
    BtnTamam->setObjectName(QStringLiteral("BtnTamam"));
    BtnIptal = new QPushButton(QStringLiteral("&Vazgeç"), this);
    BtnIptal->setObjectName(QStringLiteral("BtnIptal"));
    buttons->addWidget(BtnTamam);
    buttons->addWidget(BtnIptal);
    layout->addLayout(buttons);
    connect(BtnTamam, &QPushButton::clicked, this, [this] {
        // The result is stored first and done() is called just for a visible window, so a click on
        // a dialog that is not shown still leaves its answer.
        SetModalResult(mrOk);
        if (isVisible())
            done(mrOk);
    });
    connect(BtnIptal, &QPushButton::clicked, this, [this] {
        SetModalResult(mrCancel);
        if (isVisible())
            done(mrCancel);
    });
    SetCancelButton(BtnIptal);
}

// Starts from the settings passed in, so values the dialog has no control for, such as autoBorder
// and autoDeskew, come back unchanged.
TScanSettings TFScanAyar::Settings() const
{
    TScanSettings s = m_base;
    if (CBMode->count() > 0)
        s.mode = CBMode->currentText();
    if (CBSource->count() > 0)
        s.source = CBSource->currentText();
    // Blank or unreadable text converts to 0 and is passed over, keeping the earlier resolution.
    if (CBResolution->isEnabled() && CBResolution->currentText().toInt() > 0)
        s.resolution = CBResolution->currentText().toInt();
    return s;
}

// --- Scanning dialog -------------------------------------------------------------------------

TFStdBelgeTara::TFStdBelgeTara(TFStdBelge* documents, QWidget* parent)
    : TFormML(parent)
    , m_documents(documents)
{
    setObjectName(QStringLiteral("FStdBelgeTara"));
    setWindowTitle(QStringLiteral("Belge Tara"));
    resize(640, 720);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label7 = new QPushButton(QStringLiteral("Tarayıcı"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setFlat(true);
    CB_TARAYICISec = new QComboBox(this);
    CB_TARAYICISec->setObjectName(QStringLiteral("CB_TARAYICISec"));
    btntara = new QPushButton(QStringLiteral("Tara"), this);
    btntara->setObjectName(QStringLiteral("btntara"));
    BtnAyar = new QPushButton(QStringLiteral("Ayar"), this);
    BtnAyar->setObjectName(QStringLiteral("BtnAyar"));
    top->addWidget(Label7);
    top->addWidget(CB_TARAYICISec, 1);
    top->addWidget(btntara);
    top->addWidget(BtnAyar);
    layout->addLayout(top);

    auto* pages = new QTabWidget(this);
    auto* area = new QScrollArea(pages);
    Hedef = new QLabel(area);
    Hedef->setObjectName(QStringLiteral("Hedef"));
    Hedef->setAlignment(Qt::AlignCenter);
    area->setWidget(Hedef);
    // Lets the label fill the scroll area, so a small preview is centred in it.
    area->setWidgetResizable(true);
    pages->addTab(area, QStringLiteral("Taranan Belge"));
    layout->addWidget(pages, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Dosya Adı"), this));
    EFormAdi = new QLineEdit(this);
    EFormAdi->setObjectName(QStringLiteral("EFormAdi"));
    bottom->addWidget(EFormAdi, 1);
    btnkaydet = new QPushButton(QStringLiteral("Kaydet"), this);
    btnkaydet->setObjectName(QStringLiteral("btnkaydet"));
    btnKapat = new QPushButton(QStringLiteral("Kapat"), this);
    btnKapat->setObjectName(QStringLiteral("btnKapat"));
    bottom->addWidget(btnkaydet);
    bottom->addWidget(btnKapat);
    layout->addLayout(bottom);

    connect(Label7, &QPushButton::clicked, this, [this] { RunGuarded([this] { Label7Click(); }); });
    connect(btntara, &QPushButton::clicked, this, [this] { RunGuarded([this] { btntaraClick(); }); });
    connect(BtnAyar, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnAyarClick(); }); });
    connect(btnkaydet, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnkaydetClick(); }); });
    connect(btnKapat, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnKapatClick(); }); });
}

void TFStdBelgeTara::FormShow()
{
    TFormML::FormShow();
    // The scanners are listed again each time the window is shown, so a device connected in
    // between can appear.
    RefreshScanners();
}

void TFStdBelgeTara::RefreshScanners()
{
    QString error;
    const QList<TSaneDevice> devices = SaneDevices(&error);
    CB_TARAYICISec->clear();
    // The caption is what the user sees; the device name travels as item data and is what
    // selectedDevice() returns.
    for (const TSaneDevice& d : devices)
        CB_TARAYICISec->addItem(d.caption, d.name);
    if (!devices.isEmpty())
        CB_TARAYICISec->setCurrentIndex(0);
    else if (!error.isEmpty())
        ShowMsg(QStringLiteral("Tarayıcılar listelenemedi : ") + error);
}

QString TFStdBelgeTara::selectedDevice() const
{
    // Gives an empty string when the list is empty, which the click handlers take as no scanner
    // chosen.
    return CB_TARAYICISec->currentData().toString();
}

// Asks the device for its choices and lets the user pick from them. The settings passed in are
// changed only on acceptance, so cancelling leaves them as they were.
bool TFStdBelgeTara::askSettings(TScanSettings& settings)
{
    TScanChoices choices;
    QString error;
    if (!SaneChoices(selectedDevice(), choices, &error))
        ShowErrorAbort(error);
    TFScanAyar dialog(choices, settings, this);
    if (ExecModalDialog(dialog) != QDialog::Accepted)
        return false;
    settings = dialog.Settings();
    return true;
}

void TFStdBelgeTara::BtnAyarClick()
{
    if (selectedDevice().isEmpty())
        ShowErrorAbort(QStringLiteral("Önce Tarayıcı veya KamerayıSeçiniz"));
    // A copy is edited, and Chosen is replaced only if the dialog was accepted.
    TScanSettings settings = Chosen;
    if (askSettings(settings))
        Chosen = settings;
}

void TFStdBelgeTara::btntaraClick()
{
    const QString device = selectedDevice();
    if (device.isEmpty())
        ShowErrorAbort(QStringLiteral("Önce Tarayıcı veya KamerayıSeçiniz"));
    // Each scan starts from the defaults: the source's own colour and feeder choice,
    // 100 dpi, border detection and deskew asked of the device.
    TScanSettings settings;
    // Just the mode and the source carry over from Chosen, not its resolution. What the user
    // accepts below applies to this scan alone and is not written back to Chosen.
    settings.mode = Chosen.mode;
    settings.source = Chosen.source;
    settings.resolution = 100;
    settings.autoBorder = true;
    settings.autoDeskew = true;
    if (!askSettings(settings))
        return;

    QProgressDialog progress(QStringLiteral("Taranıyor..."), QStringLiteral("Vazgeç"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog from the start instead of after Qt's usual delay.
    progress.setMinimumDuration(0);
    QString error;
    const QImage scanned = SaneAcquire(device, settings, [&progress](int percent) {
        progress.setValue(percent);
        // The scan runs in this thread, so events are processed here to let the bar repaint and
        // the cancel click arrive. Returning false then tells the scan to stop.
        QApplication::processEvents();
        return !progress.wasCanceled();
    }, &error);
    progress.reset();
    // Leaves before Image is touched, so after a failed scan the previous one stays on show and
    // can still be saved.
    if (scanned.isNull()) {
        if (!progress.wasCanceled())
            ShowMsg(QStringLiteral("Tarama yapılamadı : ") + error);
        return;
    }
    // Image keeps the cropped scan at full size for saving; the label receives a scaled copy.
    Image = CropWhiteBorder(scanned);
    // The parent is the visible part of the scroll area, so the page is fitted to what can be
    // seen: a scan of 800 x 1200 in a room of 600 x 600 is drawn as 400 x 600. The minimum of 1 x
    // 1 keeps the target size from being empty.
    const QSize room = Hedef->parentWidget() ? Hedef->parentWidget()->size() : Hedef->size();
    Hedef->setPixmap(QPixmap::fromImage(Image.scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Adding 100000 keeps the numbers six digits long up to a counter of 899999: 7 gives
    // Form100007. The number is taken when scanning, so a scan that is never saved leaves a gap.
    EFormAdi->setText(QStringLiteral("Form") + QString::number(NextCounterValue(QStringLiteral("TarananForm")) + 100000));
}

void TFStdBelgeTara::btnkaydetClick()
{
    const QString name = EFormAdi->text().trimmed();
    // These checks rely on ShowErrorAbort leaving the method: none of them is followed by a
    // return, and the code below uses Image and m_documents without testing them again.
    if (name.isEmpty())
        ShowErrorAbort(QStringLiteral("Önce Form Adını Giriniz !"));
    if (!IsSafeDocumentName(name))
        ShowErrorAbort(QStringLiteral("Dosya adı belge klasörünün dışını gösteremez : ") + name);
    if (Image.isNull())
        ShowErrorAbort(QStringLiteral("Kaydedilecek taranmış belge yok"));
    if (!m_documents)
        ShowErrorAbort(QStringLiteral("Belge klasörü bilinmiyor"));
    if (!ConfirmMsg(QStringLiteral("Kaydetmek İstiyor musunuz ?")))
        return;
    // The folder is read from the documents form at the moment of saving. The extension is added
    // here, so the name is entered without it: Form100007 becomes Form100007.jpg.
    const QString path = withSeparator(m_documents->HedefDizin) + name + QStringLiteral(".jpg");
    // A file of the same name is overwritten. The audit entry follows only after a successful
    // write, and the window stays open for the next scan.
    if (!Image.save(path, "JPG")) {
        ShowMsg(path + QStringLiteral(" : kaydedilemedi"));
        return;
    }
    m_documents->LogDocument(QStringLiteral("EKLE"), path);
}

void TFStdBelgeTara::btnKapatClick()
{
    // Closing also deletes the window, as BBTaraClick asked for when creating it, and an unsaved
    // scan goes with it.
    close();
}

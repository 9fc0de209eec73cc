/*
 * Shows the handbook one record at a time, its text on one tab and its picture on another, with
 * buttons to step back and forth. FormCreate makes sure the table exists, lets the base form set
 * itself up and then adds the pane with both tabs. A picture travels from the clipboard through
 * SatirSil into the RESIM field, and ShowPicture draws it from there, also whenever the dataset
 * scrolls or changes. Pasting and deleting a picture put the record into edit but do not post it.
 */
#include "Manual.h"

#include "DDSet.h"
#include "GridModel.h"
#include "Messages.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "StdDevLookups.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The layout used to create the table when it is missing. Its column names must agree with the
// fields the constructor adds to tDBG, or the form would ask for columns a new table lacks.
TTableDef manualTable()
{
    auto col = [](const char* name, TColumnDef::Kind kind, int size = 0) {
        TColumnDef c;
        c.name = QString::fromLatin1(name);
        c.kind = kind;
        c.size = size;
        return c;
    };
    TTableDef def;
    def.name = QStringLiteral("MANUAL");
    def.columns = {col("KONUID", TColumnDef::AutoInc), col("KONUNO", TColumnDef::String, 15),
                   col("KONU", TColumnDef::String, 255), col("SAYFANO", TColumnDef::Decimal, 18),
                   col("METIN", TColumnDef::WideMemo), col("RESIM", TColumnDef::Blob)};
    return def;
}

} // namespace

TFManual::TFManual(QWidget* parent) : TFStdAdo(parent)
{
    setObjectName(QStringLiteral("FManual"));
    setWindowTitle(QStringLiteral("Kullanım Kılavuzu"));
    tDBG->eTableName = QStringLiteral("MANUAL");
    // KONUNO is a text column, so in an order by it "10" comes before "2"; numbers of equal length
    // keep the expected sequence.
    tDBG->eOrder = QStringLiteral("KONUNO");
    using enum TFieldType;
    for (const TFieldDef& d : {LabelledField(QStringLiteral("KONUID"), ftAutoInc, 0, QString()),
                               LabelledField(QStringLiteral("KONUNO"), ftString, 15, QStringLiteral("Index")),
                               LabelledField(QStringLiteral("KONU"), ftString, 255, QStringLiteral("Konu")),
                               LabelledField(QStringLiteral("SAYFANO"), ftBCD, 0, QStringLiteral("Sayfa")),
                               LabelledField(QStringLiteral("METIN"), ftWideMemo, 0, QStringLiteral("Metin")),
                               LabelledField(QStringLiteral("RESIM"), ftGraphic, 0, QStringLiteral("Resim"))})
        tDBG->AddField(d);
}

void TFManual::FormCreate()
{
    // The handbook's table belongs to no schema module: it is made on first use.
    CreateTableIfMissing(manualTable(), tDBG->EffectiveConnection());
    // Runs after the table is ensured, so the base form's set-up can already rely on it, and
    // before the pane is added to the form's layout.
    TFStdAdo::FormCreate();

    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("PManual"));
    auto* box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    BtnOnceki = new QPushButton(QStringLiteral("Önceki"), pane);
    BtnOnceki->setObjectName(QStringLiteral("BtnOnceki"));
    BtnSonraki = new QPushButton(QStringLiteral("Sonraki"), pane);
    BtnSonraki->setObjectName(QStringLiteral("BtnSonraki"));
    BitBtn22 = new QPushButton(QStringLiteral("Hafızadan Al"), pane);
    BitBtn22->setObjectName(QStringLiteral("BitBtn22"));
    bar->addWidget(BtnOnceki);
    bar->addWidget(BtnSonraki);
    bar->addStretch(1);
    bar->addWidget(BitBtn22);
    box->addLayout(bar);

    PCManual = new QTabWidget(pane);
    PCManual->setObjectName(QStringLiteral("PCManual"));
    Binder = new TFieldBinder(tDBG, this);
    DBMetin = Binder->Memo(new QPlainTextEdit(PCManual), QStringLiteral("METIN"));
    DBMetin->setObjectName(QStringLiteral("DBMetin"));
    PCManual->addTab(DBMetin, QStringLiteral("Metin"));
    SBResim = new QScrollArea(PCManual);
    SBResim->setObjectName(QStringLiteral("SBResim"));
    // Made without a parent because setWidget below hands the label over to the scroll area, which
    // then owns it.
    DBImage1 = new QLabel;
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The minimum size keeps a large area to click and scroll even when the record has no picture.
    DBImage1->setMinimumSize(1400, 1000);
    // A label takes no keyboard focus by default. Without this policy the Delete key would never
    // reach the event filter installed below.
    DBImage1->setFocusPolicy(Qt::StrongFocus);
    DBImage1->installEventFilter(this);
    SBResim->setWidget(DBImage1);
    PCManual->addTab(SBResim, QStringLiteral("Resim"));
    box->addWidget(PCManual, 1);
    if (auto* root = qobject_cast<QVBoxLayout*>(layout()))
        root->addWidget(pane, 1);

    connect(BtnOnceki, &QPushButton::clicked, this, [this] { RunGuarded([&] { tDBG->Prior(); }); });
    connect(BtnSonraki, &QPushButton::clicked, this, [this] { RunGuarded([&] { tDBG->Next(); }); });
    connect(BitBtn22, &QPushButton::clicked, this, [this] { RunGuarded([&] { SatirSil(); }); });
    // Moving to another record, a changed value and a change of state can each alter which picture
    // applies, so all three redraw it.
    for (auto signal : {&TDDSet::scrolled, &TDDSet::dataChanged, &TDDSet::stateChanged})
        connect(tDBG, signal, this, &TFManual::ShowPicture);
}

void TFManual::ShowPicture()
{
    // Stays empty when the dataset is closed or has no rows, or the field is null or unreadable.
    // Setting it even then wipes the previous record's picture.
    QPixmap picture;
    if (tDBG->Active() && !tDBG->IsEmpty())
        if (const TField* f = tDBG->FindField(QStringLiteral("RESIM")); f && !f->IsNull())
            picture.loadFromData(f->Value().toByteArray());
    DBImage1->setPixmap(picture);
}

void TFManual::SatirSil()
{
    if (!tDBG->Active())
        return;
    // The clipboard is checked before the record goes into edit, so a clipboard without a picture
    // leaves the record as it was.
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        AbortWithMessage(QStringLiteral("Hafızada resim yok."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // BMP is stored without compression here, so size follows the dimensions: 1400 by 1000 pixels
    // at 24 bits take about 4.2 million bytes. ShowPicture lets Qt detect the format from the
    // data.
    image.save(&buffer, "BMP");
    // A record already being edited or inserted keeps its state; Edit is called only from
    // browsing.
    if (tDBG->State() == TDataSetState::dsBrowse)
        tDBG->Edit();
    tDBG->FieldByName(QStringLiteral("RESIM"))->SetValue(bytes);
    ShowPicture();
}

void TFManual::DBImage1KeyUp(int key)
{
    // The check for an empty dataset keeps the Delete key from starting an edit where there is no
    // record.
    if (key != Qt::Key_Delete || !tDBG->Active() || tDBG->IsEmpty())
        return;
    if (tDBG->State() == TDataSetState::dsBrowse)
        tDBG->Edit();
    // The field becomes null rather than an empty byte string, and ShowPicture then blanks the
    // label.
    tDBG->FieldByName(QStringLiteral("RESIM"))->Clear();
    ShowPicture();
}

bool TFManual::eventFilter(QObject* watched, QEvent* e)
{
    // The key release is acted on but not swallowed: the base filter still gets the event and
    // decides whether it goes further.
    if (watched == DBImage1 && e->type() == QEvent::KeyRelease)
        RunGuarded([&] { DBImage1KeyUp(static_cast<QKeyEvent*>(e)->key()); });
    return TFStdAdo::eventFilter(watched, e);
}

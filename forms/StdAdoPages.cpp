// The record and detail pages of the standard ADO form, its page changes, the grids'
// painting and wheel, the automatic record page and the pop-up commands that open
// other forms.
#include "StdAdo.h"

#include "Abort.h"
#include "AppPaths.h"
#include "Balances.h"
#include "DDSet.h"
#include "DDTransaction.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "ListReportLayout.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RightsListForm.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "StdAdoPrint.h"
#include "StdAdoInternal.h"
#include "LookupCombo.h"
#include "StdAdoRecordControls.h"
#include "Translate.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

using namespace StdAdoInternal;

// A date-time column takes its date through a "dd/mm/yyyy" mask; a time column (a name
// with SAAT, or Tag 9) keeps the plain editor.
bool maskedDateField(const TField* f)
{
    return f && f->IsData() && IsDateTimeType(f->DataType()) && f->DataType() != TFieldType::ftTime &&
           !f->FieldName().contains(QLatin1String("SAAT"), Qt::CaseInsensitive) && f->Tag() != 9;
}

// The three editor overrides each ask maskedDateField whether a cell uses the mask. They must keep
// using the same test, or a masked line edit would be filled or read by the wrong code.
class TStdAdoCellDelegate : public QStyledItemDelegate {
public:
    TStdAdoCellDelegate(QObject* parent, QColor even) : QStyledItemDelegate(parent), m_even(even) {}

    // Null when the view shows some other model or the column has no field, so callers must test
    // the result before using it.
    static const TField* fieldOf(const QModelIndex& index)
    {
        auto* model = qobject_cast<const TDatasetTableModel*>(index.model());
        return model ? model->FieldOfColumn(index.column()) : nullptr;
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Boolean cells read "Evet"/"Hayır"; the model gives them as "True"/"False" text.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
        return QStyledItemDelegate::displayText(value, locale);
    }

    // The base class fills in text, state and palette first; the lines after it only override
    // parts of that, so they cannot be moved above it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TField* f = fieldOf(index);
        // A null boolean keeps the text the base gave it, so an unanswered cell is not shown as
        // "Hayır". This stands before the selection test so that selected cells get the words too.
        if (f && f->DataType() == TFieldType::ftBoolean && !index.data(Qt::EditRole).isNull())
            option->text = index.data(Qt::EditRole).toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
        // Selected cells leave here so that the style's own highlight colours stay in effect.
        if (option->state & QStyle::State_Selected)
            return;
        // Lookup is tested before calculated, so a field that is both takes the lookup colour.
        // Either colour wins over the striping. Rows count from zero: row 0 gives 1 % 2 and the
        // base colour, row 1 gives 2 % 2 and m_even.
        if (f && f->Lookup())
            option->backgroundBrush = BgrColor(0x80FFFF);
        else if (f && f->Calculated())
            option->backgroundBrush = BgrColor(0xFFFF80);
        else
            option->backgroundBrush = (index.row() + 1) % 2 == 0 ? m_even : option->palette.color(QPalette::Base);
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::WindowText));
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!maskedDateField(fieldOf(index)))
            return QStyledItemDelegate::createEditor(parent, option, index);
        // The editor belongs to the parent the view passes in, and the view disposes of it when
        // editing ends.
        auto* e = new QLineEdit(parent);
        e->setInputMask(DateEditMask());
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e || !maskedDateField(fieldOf(index)))
            return QStyledItemDelegate::setEditorData(editor, index);
        // A null or unreadable value gives an empty text, which leaves only the mask's blanks. A
        // valid date is written with leading zeros, as in 05/03/2024, so that each digit lands in
        // its place in the mask.
        const QDateTime v = index.data(Qt::EditRole).toDateTime();
        e->setText(v.isValid() ? v.date().toString(QStringLiteral("dd/MM/yyyy")) : QString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e || !maskedDateField(fieldOf(index)))
            return QStyledItemDelegate::setModelData(editor, model, index);
        const QString typed = e->text().remove(QLatin1Char('_')).trimmed();
        // With the blanks removed, an untouched mask leaves just its two slashes. That means the
        // user cleared the date, so the cell is set to null rather than refused as invalid.
        if (typed == QLatin1String("//")) {
            model->setData(index, QVariant());
            return;
        }
        const QDate d = QDate::fromString(typed, QStringLiteral("dd/MM/yyyy"));
        // An incomplete date or an impossible one such as 31/02/2024 gets a message, and since
        // setData is not reached the cell keeps its old value.
        if (!d.isValid()) {
            ShowMsg(TranslateText(QStringLiteral("Tarihi Lütfen Tam Giriniz !")));
            return;
        }
        // The time of day the cell held is kept.
        const QDateTime old = index.data(Qt::EditRole).toDateTime();
        // For example, 12/03/2024 14:30 changed to 15/03/2024 is stored as 15/03/2024 14:30. A
        // cell that was empty gets 00:00.
        model->setData(index, QDateTime(d, old.isValid() ? old.time() : QTime(0, 0)));
    }

private:
    QColor m_even;
};

} // namespace

// The part after the semicolon is the character shown for an unfilled place. The cell delegate
// strips that same underscore before it reads the date, so the two must change together.
QString DateEditMask()
{
    // Day and month digits may be left out, the year's four are needed.
    return QStringLiteral("00/00/9999;_");
}

void SetStdAdoCellPainter(TDataGrid* grid, const QColor& evenRows)
{
    // A view does not take ownership of its delegate, so the view is made the parent and deletes
    // it when it is destroyed itself.
    grid->View()->setItemDelegate(new TStdAdoCellDelegate(grid->View(), evenRows));
}

// --- Pages ---------------------------------------------------------------------------------

void TFStdAdo::buildRecordPage()
{
    // Builds the page with SCB and RDBD hidden. Apart from SCB, RDBD and PAltToplam, any widget
    // placed directly in Panel3 makes prunePages and RFOlustur treat the page as designed, so a
    // new standard widget must be added to their exceptions.
    TSR = new QWidget(PC);
    TSR->setObjectName(QStringLiteral("TSR"));
    auto* page = new QVBoxLayout(TSR);
    Panel3 = new QWidget(TSR);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* body = new QVBoxLayout(Panel3);
    SCB = new QScrollArea(Panel3);
    SCB->setObjectName(QStringLiteral("SCB"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("SCBBody"));
    // The scroll area takes ownership of the body, which is why it was created without a parent.
    // RFOlustur later puts its labels and controls into this body.
    SCB->setWidget(inner);
    SCB->hide();
    body->addWidget(SCB, 1);
    RDBD = new TDataGrid(Panel3);
    RDBD->setObjectName(QStringLiteral("RDBD"));
    RDBD->hide();
    body->addWidget(RDBD, 1);
    PAltToplam = new QWidget(Panel3);
    PAltToplam->setObjectName(QStringLiteral("PAltToplam"));
    body->addWidget(PAltToplam);
    page->addWidget(Panel3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("Panel5"));
    BtnKaydet = button(TSR, buttons, "BtnKaydet", QStringLiteral("&Kaydet"));
    BtnVazgec = button(TSR, buttons, "BtnVazgec", QStringLiteral("&Vazgeç"));
    BitBtn10 = button(TSR, buttons, "BitBtn10", QStringLiteral("Kaydet ve &Yeni"));
    KYaz = button(TSR, buttons, "KYaz", QStringLiteral("Kaydet ve Ya&zdır"));
    BitBtn22 = button(TSR, buttons, "BitBtn22", QStringLiteral("Satır &Sil  "));
    page->addLayout(buttons);
    PC->addTab(TSR, QStringLiteral("Kayıt"));

    connect(BtnKaydet, &QPushButton::clicked, this, guarded([this] { BtnKaydetClick(); }));
    connect(BtnVazgec, &QPushButton::clicked, this, guarded([this] { BtnVazgecClick(); }));
    connect(BitBtn10, &QPushButton::clicked, this, guarded([this] { KaydetVeYeni(); }));
    connect(KYaz, &QPushButton::clicked, this, guarded([this] { KYazClick(); }));
    connect(BitBtn22, &QPushButton::clicked, this, guarded([this] { SatirSil(); }));
    // The filter catches the grid gaining focus, which leads to RDBDEnter and the saving of a
    // header that is still being inserted.
    RDBD->View()->installEventFilter(this);
    // This connection is tied to the selection model the view has now. Giving the view another
    // model replaces its selection model, and RDBDColEnter would then no longer be called.
    connect(RDBD->View()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) { RunGuarded([&] { RDBDColEnter(current.column()); }); });
}

void TFStdAdo::buildDetailPage()
{
    // Builds the grid of detail rows, a line with search box, row count and balance, and the
    // button panel. The count and balance labels stay empty until PCChange fills them.
    TSD = new QWidget(PC);
    TSD->setObjectName(QStringLiteral("TSD"));
    auto* page = new QVBoxLayout(TSD);
    DBD = new TDataGrid(TSD);
    DBD->setObjectName(QStringLiteral("DBD"));
    // Several rows can be marked at once, which deleteMarkedRows uses to delete them in one go.
    DBD->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    page->addWidget(DBD, 1);
    auto* gb1 = new QHBoxLayout;
    gb1->setObjectName(QStringLiteral("GB1"));
    EAraD = new QLineEdit(TSD);
    EAraD->setObjectName(QStringLiteral("EAraD"));
    gb1->addWidget(EAraD);
    LCountD = new QLabel(TSD);
    LCountD->setObjectName(QStringLiteral("LCountD"));
    gb1->addWidget(LCountD, 1);
    DBakiye = new QLabel(TSD);
    DBakiye->setObjectName(QStringLiteral("DBakiye"));
    gb1->addWidget(DBakiye, 1);
    page->addLayout(gb1);
    Panel8 = new QWidget(TSD);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    // Nine buttons spread evenly over the panel.
    auto* buttons = new QHBoxLayout(Panel8);
    BtnAdd = button(Panel8, buttons, "BtnAdd", QStringLiteral("&Ekle"));
    BitBtn3 = button(Panel8, buttons, "BitBtn3", QStringLiteral("&Yenile"));
    BitBtn4 = button(Panel8, buttons, "BitBtn4", QStringLiteral(" &Sil  "));
    BitBtn5 = button(Panel8, buttons, "BitBtn5", QStringLiteral(" Se&ç "));
    BitBtn6 = button(Panel8, buttons, "BitBtn6", QStringLiteral("Ç&oğalt"));
    BitBtn7 = button(Panel8, buttons, "BitBtn7", QStringLiteral("Ya&zdır"));
    BitBtn9 = button(Panel8, buttons, "BitBtn9", QStringLiteral("&Yenile"));
    BitBtn8 = button(Panel8, buttons, "BitBtn8", QStringLiteral("&Excel"));
    BitBtn1 = button(Panel8, buttons, "BitBtn1", QStringLiteral("&Kapat"));
    page->addWidget(Panel8);
    PC->addTab(TSD, QStringLiteral("Detay"));

    connect(BtnAdd, &QPushButton::clicked, this, guarded([this] { BtnAddClick(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
    connect(DBD->View(), &QAbstractItemView::doubleClicked, this, guarded([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));
    // The detail page shows the rows of the list's current record: choosing there
    // chooses that record, as the list page's " Se&ç" does.
    connect(BitBtn5, &QPushButton::clicked, this, guarded([this] { SelectRecClick(); }));
    connect(BitBtn6, &QPushButton::clicked, this, guarded([this] { BitBtn6Click(); }));
    connect(BitBtn7, &QPushButton::clicked, this, guarded([this] { BitBtn7Click(); }));
    connect(BitBtn9, &QPushButton::clicked, this, guarded([this] { BitBtn9Click(); }));
    connect(BitBtn8, &QPushButton::clicked, this, guarded([this] { BitBtn8Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
    // Lets eventFilter see the grid lose focus, which is when DBDExit asks about unsaved changes.
    DBD->View()->installEventFilter(this);
}

void TFStdAdo::dropRecordPage()
{
    if (!TSR)
        return;
    // removeTab only takes the page out of the tab widget without deleting it, so the delete has
    // to follow. The delete also destroys the child widgets.
    PC->removeTab(PC->indexOf(TSR));
    delete TSR.data();
    // The buttons died with the page, so their pointers are cleared to keep later tests from
    // meeting dangling ones.
    BtnKaydet = BtnVazgec = BitBtn10 = KYaz = BitBtn22 = nullptr;
}

void TFStdAdo::dropDetailPage()
{
    if (!TSD)
        return;
    PC->removeTab(PC->indexOf(TSD));
    delete TSD.data();
    // These were children of the deleted page as well and must not keep their old addresses.
    BtnAdd = BitBtn3 = BitBtn4 = BitBtn5 = BitBtn6 = BitBtn7 = BitBtn9 = BitBtn8 = BitBtn1 = nullptr;
    EAraD = nullptr;
    LCountD = DBakiye = nullptr;
}

void TFStdAdo::closeWithOk()
{
    // A modal form ends its loop with the result; a window closes.
    SetModalResult(mrOk);
    if (!Modal && !testAttribute(Qt::WA_ShowModal))
        close();
}

void TFStdAdo::prunePages()
{
    // The detail page has no use without a detail data set and goes first, whatever becomes of the
    // record page.
    if (TSD && !DetailDataSet())
        dropDetailPage();
    if (!TSR)
        return;
    // The record page stays when it holds record controls: a derived form's in Panel3,
    // or those placed in the scroll box.
    bool designed = SCB && SCB->widget() && !SCB->widget()->findChildren<QWidget*>().isEmpty();
    // Only direct children count here, since the contents of the scroll box were already examined
    // above and RDBD has inner widgets of its own.
    for (QWidget* w : Panel3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != SCB.data() && w != RDBD.data() && w != PAltToplam.data())
            designed = true;
    if (!designed)
        dropRecordPage();
}

int TFStdAdo::ActivePage() const
{
    // Pages are numbered 0 for the list, 1 for the record and 2 for the detail, and whatever is
    // not one of the last two counts as the list. Testing w first keeps a dropped, null page from
    // matching when there is no current widget.
    QWidget* w = PC->currentWidget();
    if (w && w == TSR.data())
        return 1;
    if (w && w == TSD.data())
        return 2;
    return 0;
}

void TFStdAdo::SetActivePage(int page)
{
    // Numbers other than 1 and 2 select the list page. If the wanted page has been dropped, the
    // pointer is null and the current page stays, so callers cannot assume that the change took
    // place.
    QWidget* w = page == 1 ? TSR.data() : page == 2 ? TSD.data() : TSG.data();
    if (w)
        PC->setCurrentWidget(w);
}

void TFStdAdo::setPageTitle()
{
    // An empty list or record title leaves the heading as it was. The detail title is rebuilt each
    // time, because it can contain values of the current list row.
    switch (ActivePage()) {
    case 0:
        if (!CTSG.isEmpty())
            Panel1->setText(CTSG);
        break;
    case 1:
        if (!CTSR.isEmpty())
            Panel1->setText(CTSR);
        break;
    default: Panel1->setText(CTSD_Olustur()); break;
    }
}

void TFStdAdo::PCChange()
{
    // Brings the data sets in line with the page that is now current: the detail set is open only
    // on page 2, and the record detail set is opened on page 1. It reads ActivePage, so the page
    // must be switched before this is called.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs one restore. The guard does it on
    // exceptions too, which several calls below can let out.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const int page = ActivePage();
    bool balanceFailed = false;
    if (TDDSet* d = DetailDataSet()) {
        if (page == 2) {
            try {
                d->Open();
            } catch (const EAbort&) {
                // An abort is passed on before the general handler can see it, so a cancelled open
                // does not set off a change to the table.
                throw;
            } catch (const std::exception&) {
                // A detail table of an older version gets its missing columns.
                d->AlterTable();
                // This second try is not caught here. If it fails as well, the error leaves the
                // method and neither the labels nor the heading are updated.
                d->Open();
            }
            try {
                // With both columns the text comes ready from BABHesapla. With BORC alone a single
                // figure is formatted the Turkish way, so 1234.5 reads "Bakiye : 1.234,50".
                // Without BORC the label is left alone.
                if (d->FindField(QStringLiteral("BORC")) && d->FindField(QStringLiteral("ALACAK")))
                    DBakiye->setText(BABHesapla(d, QStringLiteral("BORC"), QStringLiteral("ALACAK")));
                else if (d->FindField(QStringLiteral("BORC"))) {
                    QLocale locale(QLocale::Turkish, QLocale::Turkey);
                    DBakiye->setText(QStringLiteral("Bakiye : ") +
                                     locale.toString(BakiyeHesapla(d, QStringLiteral("BORC"), QString()), 'f', 2));
                }
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception&) {
                DBakiye->setText(TranslateText(QStringLiteral("Bakiye Hesaplanamadı ")));
                // A failed balance does not stop the row count or the heading, but it makes the
                // record detail step below be skipped.
                balanceFailed = true;
            }
            LCountD->setText(QStringLiteral("Toplam : ") + ListCountText(d->RecordCount()) + QStringLiteral(" Kayıt"));
        } else if (d->Active()) {
            // Leaving the detail page closes its set, so the next visit opens it again and loads
            // its rows afresh.
            d->Close();
        }
    }
    if (!balanceFailed)
        if (TDDSet* rd = RecordDetailDataSet()) {
            if (page == 1) {
                // Notes whether the set was already open at this point. The branch below closes it
                // on other pages only if it was not, so a set opened elsewhere is left as it was
                // found.
                tAcikRD = rd->Active();
                rd->Open();
            } else if (!tAcikRD && rd->Active()) {
                rd->Close();
            }
        }
    setPageTitle();
}

void TFStdAdo::openRecordDetail()
{
    TDDSet* rd = RecordDetailDataSet();
    if (!rd)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        if (!rd->Active()) {
            // Marks the set as opened here, so that PCChange closes it again when the record page
            // is left.
            tAcikRD = false;
            rd->Open();
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString question =
            TranslateText(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon Düzeltilsin mi?")) +
            QLatin1Char('\n') + TranslateText(QStringLiteral("Hata Mesajı")) + QStringLiteral(" : ") +
            QString::fromUtf8(e.what());
        // Any answer but yes leaves the table unchanged. The error has been shown as part of the
        // question and is not raised again.
        if (AskYesNoCancel(question))
            rd->AlterTable();
    }
}

void TFStdAdo::RecordShow()
{
    RecordNoShow();
    // Without a record page the user stays in the list, so the focus goes to its grid instead.
    if (!TSR) {
        DBG->View()->setFocus();
        return;
    }
    BtnVazgec->setVisible(true);
    // The order matters: PCChange acts on the page that is current when it runs. openRecordDetail
    // comes last and does nothing if PCChange has already opened the set.
    SetActivePage(1);
    PCChange();
    openRecordDetail();
}

QString TFStdAdo::CTSD_Olustur() const
{
    QString title = CTSD;
    int at = title.indexOf(QLatin1Char(':'));
    // Each ":FIELD" token becomes the list row's value; an inserted value is not scanned
    // again, so a value holding a colon cannot loop.
    int from = 0;
    while ((at = title.indexOf(QLatin1Char(':'), from)) >= 0) {
        // A token runs to the next space or the end of the title. In "Cari :KOD detay" the colon
        // is at 5 and the space at 9, so the name is KOD. With the value 120 the title becomes
        // "Cari 120 detay" and the search goes on from 8.
        int end = title.indexOf(QLatin1Char(' '), at);
        if (end < 0)
            end = int(title.size());
        const QString name = title.mid(at + 1, end - at - 1);
        // When the list is closed or empty, or has no such field, the token is replaced by
        // nothing, so its name never shows in the heading.
        const TField* f = tDBG->Active() && !tDBG->IsEmpty() ? tDBG->FindField(name) : nullptr;
        const QString value = f ? f->AsString() : QString();
        title.replace(at, end - at, value);
        from = at + int(value.size());
    }
    return title;
}

void TFStdAdo::GridWheel(TDDSet* ds, int delta)
{
    if (!ds || !ds->Active() || delta == 0)
        return;
    // The wheel moves the current record instead of just scrolling. Only the sign of delta counts:
    // with three lines set in the system, -120 moves three records forward and +120 three back.
    const int lines = QApplication::wheelScrollLines();
    ds->MoveBy(delta < 0 ? lines : -lines);
}

void TFStdAdo::FormDeactivate()
{
    ClearFormTabSelection();
}

bool TFStdAdo::event(QEvent* e)
{
    if (e->type() == QEvent::WindowDeactivate)
        RunGuarded([this] { FormDeactivate(); });
    return TFormML::event(e);
}

bool TFStdAdo::eventFilter(QObject* watched, QEvent* event)
{
    for (TDataGrid* grid : {DBG, RDBD.data(), DBD.data()}) {
        // Pages can be dropped, and their grids with them, so each one is tested before its view
        // is touched.
        if (!grid)
            continue;
        if (watched == grid->View()->viewport() && event->type() == QEvent::Wheel) {
            GridWheel(grid->DataSet(), static_cast<QWheelEvent*>(event)->angleDelta().y());
            grid->View()->viewport()->update();
            // Consuming the event keeps the view from scrolling by itself on top of the record
            // move.
            return true;
        }
    }
    // Focus events are only observed here and in the next test. They go on to the base class,
    // because the grid still needs them for its own focus handling.
    if (RDBD && watched == RDBD->View() && event->type() == QEvent::FocusIn)
        RunGuarded([this] { RDBDEnter(); });
    if (DBD && watched == DBD->View() && event->type() == QEvent::FocusOut)
        RunGuarded([this] { DBDExit(); });
    // Only labels that RFOlustur marked with this property react to a click; other labels pass
    // through to the base class.
    if (auto* label = qobject_cast<QLabel*>(watched);
        label && event->type() == QEvent::MouseButtonPress && label->property("RecordLabel").toBool()) {
        RunGuarded([&] { LClickEvent(label); });
        return true;
    }
    return TFormML::eventFilter(watched, event);
}

// --- Automatic record page -----------------------------------------------------------------

void TFStdAdo::RFOlustur()
{
    // Fills the scroll box with a label and an editing control for each field of the list's data
    // set, laid out by the field tags. It leaves a designed page untouched.
    if (!TSR || !Panel3)
        return;
    for (QWidget* w : Panel3->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != SCB.data() && w != RDBD.data() && w != PAltToplam.data())
            return;   // the record page is designed
    // The fields of the table without its rows, while the page is built.
    const bool openHere = !tDBG->Active();
    const QString filter = tDBG->eFilter;
    // Runs on each way out, including the early return and exceptions. The set is closed before
    // its filter is put back, so the next Open uses the original filter. A set that was already
    // open is not touched.
    const auto restore = qScopeGuard([&] {
        if (openHere) {
            tDBG->Close();
            tDBG->eFilter = filter;
        }
    });
    if (openHere) {
        // A condition that is never true fetches no rows but still delivers the columns, which is
        // all the layout needs.
        tDBG->eFilter = QStringLiteral("1=0");
        tDBG->Open();
    }
    // Four fields or fewer get no record page. The return is essential, as dropping the page has
    // just deleted SCB and its body.
    if (tDBG->FieldCount() <= 4) {
        dropRecordPage();
        return;
    }
    QWidget* body = SCB->widget();
    SCB->show();
    // Two fields share a 25-pixel row, so each counts 12.5 pixels. With 20 fields the first row is
    // at (400 - 250) / 2 = 75; with 40 the result is -50 and the minimum of 15 applies.
    int x = 15;
    // The first row starts so that the rows sit in the middle of a 400-pixel page.
    int y = qMax(15, int(std::nearbyint((400 - tDBG->FieldCount() * 12.5) / 2)));
    int bottom = y;
    for (int i = 0; i < tDBG->FieldCount(); ++i) {
        const TField* f = tDBG->Field(i);
        // Fields with Tag 99 are left out and take no place in the layout.
        if (f->Tag() == 99)
            continue;
        // Tag 98 starts a new group on a fresh row. After a half-filled row x is 275, so y moves
        // by a row of 25 plus a gap of 10. After a full row x is back at 15 and y has already
        // advanced, so the gap alone is enough.
        if (f->Tag() == 98) {
            y += x > 100 ? 35 : 10;
            x = 15;
        }
        auto* label = new QLabel(f->DisplayLabel() + QLatin1Char(' '), body);
        label->setObjectName(QStringLiteral("L") + f->FieldName());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold;"));
        label->setGeometry(x, y, 110, 21);
        // eventFilter recognises the labels by this property, and the filter installed next brings
        // their clicks to it.
        label->setProperty("RecordLabel", true);
        label->installEventFilter(this);
        QWidget* control = nullptr;
        int width = 250;
        // Lookup is tested first, so a lookup field gets its combo whatever its data type.
        if (f->Lookup()) {
            control = NewLookupFieldCombo(tDBG, f->FieldName(), body);
        } else if (f->DataType() == TFieldType::ftBoolean) {
            control = new TDBFieldCheck(tDBG, f->FieldName(), body);
            width = 100;
        } else {
            auto* edit = new TDBFieldEdit(tDBG, f->FieldName(), body);
            control = edit;
        }
        SetDataAware(control);
        control->setGeometry(x + 110, y, width, 21);
        bottom = y + 21;
        // x goes from 15 to 275 and then to 535, which is over 500, so every second control ends
        // the row.
        x += 260;
        if (x > 500) {
            y += 25;
            x = 15;
        }
    }
    // The scroll area is not set to resize its widget, so the body needs a size of its own. The
    // height follows the last control placed, plus a margin of 15.
    body->setMinimumSize(15 + 2 * 260 + 110, bottom + 15);
    body->resize(body->minimumSize());
}

void TFStdAdo::LClickEvent(QLabel* label)
{
    const QString answer = AskInfoText(TranslateText(QStringLiteral("Label Adı")) + QStringLiteral(" / ") +
                                       TranslateText(QStringLiteral("Adını Giriniz")));
    // An empty answer keeps the old text. A new one changes only this label on the screen; the
    // field's own DisplayLabel is not altered.
    if (!answer.isEmpty() && answer != label->text())
        label->setText(answer);
}

// --- SQL, rights list, report designer ---------------------------------------------------------

QString TFStdAdo::ShowSQLText() const
{
    QString text = tDBG->CommandText;
    if (TDDSet* d = DetailDataSet())
        text += QLatin1Char('\n') + (d->Active() ? QStringLiteral("Detay : (Acık) ") : QStringLiteral("Detay : (Kapalı) ")) +
                d->CommandText;
    return text;
}

void TFStdAdo::LOGOClick()
{
    ShowMsg(ShowSQLText());
}

void TFStdAdo::YetkiTanimlariClick()
{
    if (!AskSystemPassword())
        return;
    const QString caption = OrgCaption();
    // Set before the rights form is opened, so that the caption is already in place while that
    // form is being created.
    Program().RightsFormCaption = caption;
    QPointer<TFYetkiTDev> rights;
    // The filter takes in the rights stored under this form's caption and those stored under the
    // caption followed by " Menu".
    ShowStdForm(rights, 0,
                QStringLiteral("(FORM=") + SqlQuote(caption) + QStringLiteral(" OR FORM=") +
                    SqlQuote(caption + QStringLiteral(" Menu")) + QLatin1Char(')'),
                true, this);
}

void TFStdAdo::RaporTasarimClick()
{
    if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi"), QString()))
        return;
    // The designer is looked up by its class name at run time, so a program without it still
    // builds and the user gets a message instead.
    const TFormClass* designer = FindFormClass(QStringLiteral("TFRaporTas"));
    if (!designer)
        AbortWithMessage(TranslateText(QStringLiteral("Rapor tasarımı bu programda yok.")));
    std::unique_ptr<TFormML> f(designer->Create());
    // The child widgets must exist before the search for MM below. That box may be a plain or a
    // rich text editor, and the list's query is added to whichever is found.
    f->EnsureCreated();
    if (auto* memo = f->findChild<QPlainTextEdit*>(QStringLiteral("MM")))
        memo->appendPlainText(tDBG->CommandText);
    else if (auto* rich = f->findChild<QTextEdit*>(QStringLiteral("MM")))
        rich->append(tDBG->CommandText);
    f->ShowModal();
}

// --- Record page actions -------------------------------------------------------------------

void TFStdAdo::RDBDEnter()
{
    // Only a header still being inserted has to be saved here; an existing one already has its row
    // in the table.
    if (tDBG->State() != TDataSetState::dsInsert)
        return;
    // The detail rows need their header saved first.
    try {
        ZorunluAlanKontrol();
        tDBG->Post();
    } catch (const EAbort&) {
        // Focus goes back to the control before the grid, so the user can correct the header and
        // does not enter rows that have no saved parent.
        focusPreviousChild();
        throw;
    } catch (const std::exception& e) {
        focusPreviousChild();
        ShowMsg(QString::fromUtf8(e.what()));
        return;
    }
    // Post ended the insert, so the header is put back into edit state and its fields can still be
    // changed while rows are added.
    tDBG->Edit();
}

void TFStdAdo::RDBDColEnter(int column)
{
    TDDSet* rd = RecordDetailDataSet();
    if (!rd || !rd->Active() || FieldDown.isEmpty() || column < 0)
        return;
    const TField* f = RDBD->Model()->FieldOfColumn(column);
    // The field name is upper-cased but FieldDown is not, so FieldDown must be held in capitals to
    // match. Cells that already have a value are left alone, so the lookup is not reloaded for
    // them.
    if (!f || f->FieldName().toUpper() != FieldDown || !f->Lookup() || !f->IsNull())
        return;
    // The list opens sorted by what it shows.
    try {
        TDDSet* lookup = f->Definition().LookupDataSet;
        // The reload happens only when the order really changes, so moving through the column
        // again costs nothing. A closed lookup just keeps the new order for its next Open. Errors
        // are swallowed, as the order is a convenience and must not block entry.
        if (lookup && lookup->eOrder != f->Definition().LookupResultField) {
            lookup->eOrder = f->Definition().LookupResultField;
            if (lookup->Active()) {
                lookup->Close();
                lookup->Open();
            }
        }
    } catch (const EAbort&) {
    } catch (const std::exception&) {
    }
}

void TFStdAdo::SatirSil()
{
    TDDSet* rd = RecordDetailDataSet();
    if (!rd || !rd->Active() || rd->IsEmpty())
        return;
    if (!ConfirmMsg(TranslateText(QStringLiteral("Seçili Satır Silinecektir ; Emin misiniz ?"))))
        return;
    rd->Delete();
}

// --- Detail page ---------------------------------------------------------------------------

void TFStdAdo::BtnDetayClick()
{
    if (!TSD || !DetailDataSet())
        return;
    // The page is switched first because PCChange opens the detail set only when page 2 is
    // current.
    SetActivePage(2);
    PCChange();
    Panel1->setText(CTSD_Olustur());
}

void TFStdAdo::BtnAddClick()
{
    TDDSet* d = DetailDataSet();
    if (!d || !d->Active())
        return;
    // The new row is not posted here. If the user leaves the grid with unsaved changes, DBDExit
    // asks whether to save them.
    d->Append();
    DBD->View()->setFocus();
}

void TFStdAdo::BitBtn3Click()
{
    TDDSet* d = DetailDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    d->Edit();
    DBD->View()->setFocus();
}

void TFStdAdo::deleteMarkedRows(TDataGrid* grid, TDDSet* ds)
{
    QList<int> rows = grid->SelectedRows();
    if (rows.size() <= 1) {
        // With one row marked or none, the data set's current row is used. It is then selected, so
        // the user sees which row the question is about.
        rows = {ds->ViewCurrentRow()};
        grid->SelectRows(rows);
    }
    if (!AskYesNoCancel(QString::number(rows.size()) + QLatin1Char(' ') +
                        TranslateText(QStringLiteral("Adet Seçili Kayıt Silinecektir. Emin misiniz ? "))))
        return;
    // Bookmarks first: deleting moves the rows below up.
    QList<qint64> marks;
    for (int r : rows) {
        // Grid rows count from zero and record numbers from one, so grid row 0 is record 1.
        ds->SetRecNo(r + 1);
        marks << ds->Bookmark();
    }
    for (qint64 m : marks)
        if (ds->BookmarkValid(m)) {
            ds->GotoBookmark(m);
            ds->Delete();
        }
    // Called once after the whole loop, not for each row.
    applyBatch(ds);
}

void TFStdAdo::BitBtn4Click()
{
    TDDSet* d = DetailDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    IslemMode = QStringLiteral("SIL");
    // Starts as a list with one empty value for each field.
    OldRecord = QVariantList(d->FieldCount());
    deleteMarkedRows(DBD, d);
}

void TFStdAdo::BitBtn6Click()
{
    TDDSet* d = DetailDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    IslemMode = QStringLiteral("COGALT");
    // The values are taken before Append, which moves to the new row; after it the fields would no
    // longer give the values of the source row.
    QVector<QVariant> copy(d->FieldCount());
    for (int i = 0; i < d->FieldCount(); ++i)
        copy[i] = d->Field(i)->Value();
    d->Append();
    for (int i = 0; i < d->FieldCount(); ++i) {
        TField* f = d->Field(i);
        // Auto-increment, computed and read-only fields are not copied, so the duplicate does not
        // take over the key of its source. Null values are skipped too, which leaves whatever
        // Append put there.
        if (f->IsData() && !f->IsAutoInc() && !f->Computed() && !f->ReadOnly() && !copy[i].isNull() && copy[i].isValid())
            f->SetValue(copy[i]);
    }
    DBD->View()->setFocus();
}

void TFStdAdo::BitBtn7Click()
{
    TDDSet* d = DetailDataSet();
    if (!d || !tDBG->Active() || tDBG->IsEmpty())
        return;
    // The file name uses the first seven characters of the form's object name: FStokListe gives
    // DFStokLi.Rpf. Forms that agree in those seven share one layout file.
    const QString name = QStringLiteral("D") + objectName().left(7) + QStringLiteral(".Rpf");
    const bool wasOpen = d->Active();
    if (!wasOpen)
        d->Open();
    WriteLayoutIfMissing(StdAdoReportPath(name), StdAdoRecordLayout(*d));
    if (ConfirmMsg(TranslateText(QStringLiteral("Kayıt Yazdırılacaktır. Emin misiniz ? "))))
        RunStdAdoReport(name, d, d);
}

void TFStdAdo::BitBtn8Click()
{
    TDDSet* d = DetailDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        AbortWithMessage(TranslateText(QStringLiteral("Gönderilecek Kayıt Yok ! ")));
    const QString header = Panel1->text();
    // The setting defaults to "1", and any value but "0" chooses the Excel export. With "0" the
    // rows go to a printed list instead.
    if (ReadSetting(QStringLiteral("StdForm"), QStringLiteral("Detay Listede Excel Aktif"), QStringLiteral("1")) !=
        QLatin1String("0")) {
        // The export is a hook that a program may leave unset, so it is tested before the call.
        if (!ExportDetailToExcel)
            AbortWithMessage(TranslateText(QStringLiteral("Excel aktarımı bu programda yok.")));
        ExportDetailToExcel(d, header);
        return;
    }
    const QString name = QStringLiteral("D") + objectName().left(7) + QStringLiteral(".Lst");
    const QString path = StdAdoReportPath(name);
    // The layout is built only when there is no file yet, so an existing one is used as it stands.
    // To pick up changed columns the file has to be removed first.
    if (!QFileInfo::exists(path)) {
        // Brings the model's columns up to date with the view before they are read, so the layout
        // starts from what is on the screen. Hidden columns and those without a matching field are
        // left out.
        DBD->SyncColumnsFromView();
        QList<TListLayoutColumn> cols;
        for (const TGridColumn& g : DBD->Model()->Columns())
            if (g.visible)
                if (const TField* f = d->FindField(g.field))
                    cols << TListLayoutColumn{g.field, g.caption, g.width, f->DataType()};
        WriteListLayout(DefaultListLayout(cols, header + QStringLiteral(" Raporu"), Program().TranslateOn), path);
    }
    if (AskYesNoCancel(header + QLatin1Char(' ') + TranslateText(QStringLiteral("Yazdırılacaktır. Emin misiniz ? "))))
        RunStdAdoReport(name, d, d);
}

void TFStdAdo::BitBtn9Click()
{
    TDDSet* d = DetailDataSet();
    if (!d)
        return;
    // Closing and reopening fetches the rows again. PCChange then works out the balance, the row
    // count and the heading from the new data.
    d->Close();
    d->Open();
    PCChange();
}

void TFStdAdo::BitBtn1Click()
{
    if (AP == 2) {
        closeWithOk();
        return;
    }
    // Back on the list page, PCChange closes the detail set and restores the list's heading.
    SetActivePage(0);
    PCChange();
}

void TFStdAdo::DBDExit()
{
    TDDSet* d = DetailDataSet();
    if (!editing(d) || !d->Modified())
        return;
    // Declining only skips the Post: the changes are not cancelled, and the row stays in edit
    // state.
    if (ConfirmMsg(TranslateText(QStringLiteral("Yaptığınız Değişiklikler Kaydedilmedi; Kaydetmek İster misiniz ?"))))
        d->Post();
}

// The record page's and the detail page's grids of the standard form (their
// navigators, the record grid's filter row, rows loaded from a rowset file) and the
// constants look-ups of the form's combo boxes.
#include "StdDev.h"

#include "DDSet.h"
#include "FormOpener.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SettingsListForms.h"
#include "StdDevLookups.h"
#include "Translate.h"
#include "XmlRowset.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// A rowset file's text value as its column's type says.
QVariant rowsetValue(const TXmlRowsetColumn& column, const QString& text)
{
    const QString type = column.type.toLower();
    if (type == QLatin1String("datetime") || type == QLatin1String("date")) {
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    if (type == QLatin1String("boolean"))
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1") ||
               text == QLatin1String("-1");
    return text;
}

} // namespace

void TFStdDev::setupRecordGrids()
{
    ChooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, TranslateText(QStringLiteral("Dosyadan Oku")), QString(),
                                            QStringLiteral("XML (*.xml);;*"));
    };
    cxStdRGrid->Navigator()->ButtonClick = [this](int index) { return RecordNavigatorClick(index); };
    cxStdDGrid->Navigator()->ButtonClick = [this](int index) { return DetailNavigatorClick(index); };
    connect(cxStdRGrid, &TDataGrid::filterChanged, this, [this] { RunGuarded([&] { RecordGridFilterChanged(); }); });
    // The record grid's own filter row shows only through its navigator.
    cxStdRGrid->SetFilterRowVisible(false);
    BBDosyadanOku = AddFormAction("BBDosyadanOku", QStringLiteral("Dosyadan Oku"), [this] { BBDosyadanOkuClick(); });
    auto* load = new QToolButton(cxStdRGrid->Navigator());
    load->setDefaultAction(BBDosyadanOku);
    if (auto* row = qobject_cast<QHBoxLayout*>(cxStdRGrid->Navigator()->layout()))
        row->insertWidget(row->count() - 1, load);
}

bool TFStdDev::RecordNavigatorClick(int index)
{
    switch (index) {
    case TGridNavigator::nbSaveBookmark:
        cxStdRGrid->SetAutoWidth(!cxStdRGrid->AutoWidth());
        return true;
    case TGridNavigator::nbFilter: {
        // The filter row and grid mode go opposite ways: filtering needs every row. The
        // filter applies while its row shows.
        const bool show = !cxStdRGrid->FilterRowVisible();
        cxStdRGrid->SetFilterRowVisible(show);
        cxStdRGrid->SetGridMode(!show);
        RecordGridFilterChanged();
        return true;
    }
    default: return false;
    }
}

bool TFStdDev::DetailNavigatorClick(int index)
{
    if (index == TGridNavigator::nbSaveBookmark) {
        cxStdDGrid->SetAutoWidth(!cxStdDGrid->AutoWidth());
        return true;
    }
    return index == TGridNavigator::nbFilter;
}

void TFStdDev::RecordGridFilterChanged()
{
    TDDSet* ds = cxStdRGrid ? cxStdRGrid->DataSet() : nullptr;
    if (!ds)
        return;
    QString text;
    if (cxStdRGrid->FilterRowVisible()) {
        TFilterOptions options;
        options.dialect = Dialect();
        try {
            text = TFilterRenderer(TFilterRenderer::FieldsOf(*ds), options).Render(cxStdRGrid->FilterTree());
        } catch (const EFilterError& e) {
            ShowMsg(e.message());
            return;
        }
    }
    if (text == ds->eFilterUser)
        return;
    ds->eFilterUser = text;
    if (ds->Active())
        ds->CloseOpen();
}

int TFStdDev::BBDosyadanOkuClick()
{
    if (!FtRec)
        return 0;
    const QString path = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        AbortWithMessage(QStringLiteral("Dosya açılamadı: ") + path);
    TXmlRowset rowset;
    try {
        rowset = ReadXmlRowset(file.readAll());
    } catch (const std::runtime_error& e) {
        AbortWithMessage(QStringLiteral("Dosya okunamadı: ") + QString::fromUtf8(e.what()));
    }
    if (!FtRec->Active())
        FtRec->Open();
    // Each row of the file becomes a new row of the record grid: the columns the
    // dataset has, except its counter; the save writes them with the record.
    int added = 0;
    for (const auto& row : rowset.rows) {
        FtRec->Append();
        for (const TXmlRowsetColumn& column : rowset.columns) {
            TField* f = FtRec->FindField(column.name);
            if (!f || !f->IsData() || f->IsAutoInc() || f->ReadOnly() || f->Computed())
                continue;
            const auto it = row.constFind(column.name);
            if (it == row.constEnd())
                f->Clear();
            else
                f->SetValue(rowsetValue(column, *it));
        }
        FtRec->Post();
        ++added;
    }
    return added;
}

// --- Constants look-ups ---------------------------------------------------------------------

void TFStdDev::HookConstantsLookups()
{
    QList<TDDSet*> lists;
    for (TLookupCombo* combo : findChildren<TLookupCombo*>()) {
        TDDSet* list = combo->ListDataSet();
        if (!list || !list->objectName().contains(QLatin1String("TSABITLER"), Qt::CaseInsensitive))
            continue;
        if (!lists.contains(list))
            lists << list;
        combo->setToolTip(QStringLiteral("Kayıt seçimi için F3 e basınız"));
        // Entering the box and dropping its list: the constants of its own section.
        auto narrow = [combo] {
            TDDSet* constants = combo->ListDataSet();
            const QString filter = ConstantsFilter(ConstantsSection(*combo));
            if (constants && (constants->eFilter != filter || !constants->Active())) {
                constants->eFilter = filter;
                constants->CloseOpen();
            }
        };
        combo->OnEnter = narrow;
        combo->OnDropDown = narrow;
        combo->OnKeyDown = [combo](QKeyEvent* key) {
            if (key->key() != Qt::Key_F3 || key->modifiers() != Qt::NoModifier)
                return false;
            const QString section = ConstantsSection(*combo);
            const QString filter = ConstantsFilter(section);
            // The constants list works on this section: what it adds belongs to it.
            const TFormClass constants{QStringLiteral("TFSabitler"), [section] {
                                           auto* f = new TFSabitler;
                                           f->Section = section;
                                           return static_cast<TFormML*>(f);
                                       }};
            QPointer<TFormML> instance;
            const bool picked = ShowSelectForm(constants, instance, filter) == 99;
            if (TDDSet* list = combo->ListDataSet()) {
                list->eFilter = filter;
                list->CloseOpen();
            }
            if (picked) {
                combo->RefillList();
                combo->SetKeyValue(Program().SelectedRecordValue);
            }
            return true;
        };
    }
    for (TDDSet* list : lists)
        if (!list->Active())
            list->Open();
}

// The chart editor: the chart's title, legend and axis captions, and its series, each
// with its kind, title, colour and points (a dataset's label and value fields, or fixed
// lists).
#include "FrxObjectEditors.h"

#include "FrxChartModel.h"
#include "FrxDesignDocument.h"
#include "FrxDesigner.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Each pair holds the caption shown and the series class name kept in the model. The kind box and
// the series list both read this table, so a kind added here turns up in both.
const std::pair<const char*, const char*> kKinds[] = {
    {"Sütun", "TBarSeries"}, {"Yatay Sütun", "THorizBarSeries"}, {"Çizgi", "TLineSeries"}, {"Alan", "TAreaSeries"}, {"Pasta", "TPieSeries"}};

// A class name that is not in the table comes back unchanged, so a series of another kind still
// gets a readable row in the list.
QString KindCaption(const QString& kind)
{
    for (const auto& [caption, cls] : kKinds)
        if (kind == QLatin1String(cls))
            return QString::fromUtf8(caption);
    return kind;
}

// What is wrong with a series before it is written; empty when nothing.
QString CheckSeries(const TFrxChartSeriesModel& s, int n)
{
    // With fixed lists just the numbers are checked: labels are free text, and an empty value list
    // passes because there is no part to fail.
    if (s.FixedData) {
        for (const QString& v : s.Values.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            bool ok = false;
            QString(v).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                return QStringLiteral("%1. seri: \"%2\" bir sayı değil.").arg(n).arg(v.trimmed());
        }
        return QString();
    }
    if (s.DataSet.isEmpty())
        return QStringLiteral("%1. seri: veri kümesini seçin.").arg(n);
    if (s.Values.trimmed().isEmpty())
        return QStringLiteral("%1. seri: değer alanını seçin.").arg(n);
    // Both expressions are checked, but a fault counts only when the text is not blank, so the
    // labels may be left empty; blank values were refused above.
    for (const QString& e : {s.Labels, s.Values})
        if (const QString fault = TFrxDesigner::CheckExpression(e); !e.trimmed().isEmpty() && !fault.isEmpty())
            return QStringLiteral("%1. seri: %2: %3").arg(n).arg(e, fault);
    return QString();
}

} // namespace

// Dataset Orders and field Total give Orders."Total". Both go in through one arg call, so a "%2"
// inside the dataset name is not replaced by the field.
QString FrxFieldExpression(const QString& dataset, const QString& field)
{
    return QStringLiteral("%1.\"%2\"").arg(dataset, field);
}

// An invalid colour stands for automatic: the button then gets that caption and an empty style
// sheet, which drops any earlier background.
void FrxShowColor(QPushButton* b, const QColor& c)
{
    b->setText(c.isValid() ? c.name() : QStringLiteral("Otomatik"));
    // The text colour follows the lightness so that the colour's name stays legible: #000080
    // (lightness about 64) gets white text, #FFFF80 (about 191) black.
    b->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1; color: %2").arg(c.name(), c.lightness() < 128 ? "white" : "black")
                                 : QString());
}

// Appends a label and the button row to the layout. The label is returned for the caller to write
// faults into, and the button box comes back through the reference. Nothing is connected here, so
// the caller wires accepted and rejected itself.
QLabel* FrxEditorFoot(QBoxLayout* layout, QDialogButtonBox*& buttons)
{
    auto* problem = new QLabel;
    problem->setAccessibleName(QStringLiteral("Denetim sonucu"));
    problem->setWordWrap(true);
    layout->addWidget(problem);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    layout->addWidget(buttons);
    return problem;
}

// The returned struct just carries pointers. The caller has to put Box into a layout of its own
// and add its rows to Form.
TFrxListPane FrxListPane(const QString& title, const QString& add, const QString& remove)
{
    TFrxListPane pane;
    pane.Box = new QGroupBox(title);
    auto* lay = new QHBoxLayout(pane.Box);
    auto* side = new QVBoxLayout;
    pane.List = new QListWidget;
    pane.List->setAccessibleName(title);
    pane.List->setMaximumWidth(200);
    side->addWidget(pane.List);
    pane.Add = new QPushButton(add);
    pane.Remove = new QPushButton(remove);
    side->addWidget(pane.Add);
    side->addWidget(pane.Remove);
    // Until this call the side layout has no parent widget; joining it to the box's layout makes
    // the list and both buttons children of the box.
    lay->addLayout(side);
    pane.Form = new QFormLayout;
    lay->addLayout(pane.Form, 1);
    return pane;
}

void FrxOfferFields(QComboBox* box, const TFrxEditorData& data, const QString& dataset)
{
    // Clearing an editable box also empties its text, and the first item added to an empty box
    // becomes current, so the text is saved first and put back last. The blocker keeps these
    // passing states from reaching the handlers.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    // Without a lookup function or a dataset the drop-down stays empty and the text has to be
    // typed.
    if (data.Fields && !dataset.isEmpty())
        for (const QString& f : data.Fields(dataset))
            box->addItem(FrxFieldExpression(dataset, f));
    box->setEditText(text);
}

// Builds the dialog and returns it without showing it, or returns null when the name is unknown or
// not a chart. Edits go into a copy of the chart's model and reach the document on OK. The OK
// handler keeps a reference to the document, which must therefore outlive the dialog.
QDialog* FrxChartEditor(QWidget* parent, TFrxDesignDocument& doc, const QString& name, const TFrxEditorData& data)
{
    TFrxObject* chart = doc.Object(name);
    if (!chart || chart->ClassName() != QLatin1String("TfrxChartView"))
        return nullptr;
    // The handlers run after this function has returned, so the state they share sits behind
    // shared pointers: each lambda copies the pointer and sees the same value.
    auto model = std::make_shared<TFrxChartModel>(FrxReadChartModel(*chart));
    // The index of the series that the form shows and that store writes to; -1 when there is none.
    auto current = std::make_shared<int>(-1);
    auto color = std::make_shared<QColor>();
    auto loading = std::make_shared<bool>(false);   // the form is being filled, not edited

    auto* dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("FrxChartEditor"));
    dlg->setWindowTitle(QStringLiteral("Grafik Düzenleyici - %1").arg(name));
    dlg->resize(760, 560);
    auto* lay = new QVBoxLayout(dlg);
    if (model->StreamUnreadable)
        lay->addWidget(new QLabel(QStringLiteral("Grafiğin görünümü okunamadı: kaydedilirse yeniden yazılır.")));

    auto* look = new QGroupBox(QStringLiteral("Grafik"));
    auto* lookForm = new QFormLayout(look);
    auto* title = new QPlainTextEdit(model->Title);
    title->setAccessibleName(QStringLiteral("Grafik başlığı"));
    title->setMaximumHeight(52);
    auto* legend = new QCheckBox(QStringLiteral("Açıklama kutusunu göster"));
    legend->setAccessibleName(QStringLiteral("Açıklama"));
    legend->setChecked(model->Legend);
    auto* bottom = new QLineEdit(model->BottomAxisCaption);
    bottom->setAccessibleName(QStringLiteral("Alt eksen başlığı"));
    auto* left = new QLineEdit(model->LeftAxisCaption);
    left->setAccessibleName(QStringLiteral("Sol eksen başlığı"));
    lookForm->addRow(QStringLiteral("Başlık"), title);
    lookForm->addRow(QString(), legend);
    lookForm->addRow(QStringLiteral("Alt eksen başlığı"), bottom);
    lookForm->addRow(QStringLiteral("Sol eksen başlığı"), left);
    lay->addWidget(look);

    const TFrxListPane pane = FrxListPane(QStringLiteral("Seriler"), QStringLiteral("Seri Ekle"), QStringLiteral("Seriyi Sil"));
    QListWidget* list = pane.List;
    QPushButton* addSeries = pane.Add;
    QPushButton* removeSeries = pane.Remove;
    QFormLayout* form = pane.Form;
    auto* kind = new QComboBox;
    kind->setAccessibleName(QStringLiteral("Seri türü"));
    // The class name travels as the item's data, which store reads back and load searches for; the
    // caption is just for show.
    for (const auto& [caption, cls] : kKinds)
        kind->addItem(QString::fromUtf8(caption), QLatin1String(cls));
    auto* seriesTitle = new QLineEdit;
    seriesTitle->setAccessibleName(QStringLiteral("Seri başlığı"));
    auto* source = new QComboBox;
    source->setAccessibleName(QStringLiteral("Veri kaynağı"));
    // The order counts: offerFields and store take index 1 as fixed values, and load sets it that
    // way.
    source->addItems({QStringLiteral("Veri kümesinden"), QStringLiteral("Sabit değerler")});
    auto* dataset = new QComboBox;
    dataset->setEditable(true);
    dataset->setAccessibleName(QStringLiteral("Veri kümesi"));
    dataset->addItems(data.Datasets);
    auto* labels = new QComboBox;
    labels->setEditable(true);
    labels->setAccessibleName(QStringLiteral("Etiketler"));
    auto* values = new QComboBox;
    values->setEditable(true);
    values->setAccessibleName(QStringLiteral("Değerler"));
    auto* colorRow = new QHBoxLayout;
    auto* colorButton = new QPushButton;
    colorButton->setAccessibleName(QStringLiteral("Seri rengi"));
    auto* autoColor = new QPushButton(QStringLiteral("Otomatik Renk"));
    colorRow->addWidget(colorButton);
    colorRow->addWidget(autoColor);
    colorRow->addStretch();
    auto* hint = new QLabel;
    hint->setWordWrap(true);
    form->addRow(QStringLiteral("Tür"), kind);
    form->addRow(QStringLiteral("Başlık"), seriesTitle);
    form->addRow(QStringLiteral("Veri"), source);
    form->addRow(QStringLiteral("Veri kümesi"), dataset);
    form->addRow(QStringLiteral("Etiketler"), labels);
    form->addRow(QStringLiteral("Değerler"), values);
    form->addRow(QStringLiteral("Renk"), colorRow);
    form->addRow(hint);
    lay->addWidget(pane.Box, 1);
    QDialogButtonBox* buttons = nullptr;
    QLabel* problem = FrxEditorFoot(lay, buttons);

    // The fields offered for labels and values follow the dataset; fixed values are typed.
    auto offerFields = [data, source, dataset, labels, values, hint] {
        const bool fixed = source->currentIndex() == 1;
        dataset->setEnabled(!fixed);
        // For fixed values an empty dataset name is passed, which clears the offered fields but
        // keeps the text already typed.
        for (QComboBox* c : {labels, values})
            FrxOfferFields(c, data, fixed ? QString() : dataset->currentText());
        hint->setText(fixed ? QStringLiteral("Sabit değerler \";\" ile ayrılır: etiketler \"Çay;Kahve\", değerler \"10;25\".")
                            : QStringLiteral("Etiket ve değer, veri kümesinin alanları ya da onlardan ifadelerdir; her satır bir nokta olur."));
    };
    // Rebuilds the rows from the model with signals blocked; otherwise clear and setCurrentRow
    // would fire currentRowChanged and start a store and load in the middle. An untitled second
    // bar series reads "2. Sütun".
    auto refreshList = [model, list, current] {
        const QSignalBlocker block(list);
        list->clear();
        for (size_t i = 0; i < model->Series.size(); ++i) {
            const TFrxChartSeriesModel& s = model->Series[i];
            list->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(s.Title.isEmpty() ? KindCaption(s.Kind) : s.Title));
        }
        list->setCurrentRow(*current);
    };
    auto store = [=] {
        // While load is filling the form it holds a mix of two series, and writing that back would
        // spoil the model. The index test covers an empty list.
        if (*loading || *current < 0 || size_t(*current) >= model->Series.size())
            return;
        TFrxChartSeriesModel& s = model->Series[size_t(*current)];
        s.Kind = kind->currentData().toString();
        s.Title = seriesTitle->text();
        s.FixedData = source->currentIndex() == 1;
        // A fixed series drops its dataset name; Labels and Values then hold the ";" lists instead
        // of expressions.
        s.DataSet = s.FixedData ? QString() : dataset->currentText().trimmed();
        s.Labels = labels->currentText().trimmed();
        s.Values = values->currentText().trimmed();
        s.Color = *color;
    };
    // Shows one series in the form, or disables the form when the row is out of range, as with -1
    // for an empty list. The index is set first because signals fired while loading reach
    // refreshList, which selects that row.
    auto load = [=](int row) {
        *current = row;
        const bool any = row >= 0 && size_t(row) < model->Series.size();
        for (QWidget* w : std::initializer_list<QWidget*>{kind, seriesTitle, source, dataset, labels, values, colorButton, autoColor})
            w->setEnabled(any);
        removeSeries->setEnabled(any);
        if (!any)
            return;
        const TFrxChartSeriesModel& s = model->Series[size_t(row)];
        *loading = true;
        // A kind missing from the table is added as an extra item, so that loading and storing
        // such a series keeps its class name.
        if (kind->findData(s.Kind) < 0)
            kind->addItem(QStringLiteral("%1 (çubuk olarak basılır)").arg(s.Kind), s.Kind);
        kind->setCurrentIndex(kind->findData(s.Kind));
        seriesTitle->setText(s.Title);
        {
            // Blocked so that offerFields does not run on a half-loaded form; it is called once
            // below, after the label and value texts are in place for it to keep.
            const QSignalBlocker b1(source), b2(dataset);
            source->setCurrentIndex(s.FixedData ? 1 : 0);
            dataset->setEditText(s.DataSet);
        }
        labels->setEditText(s.Labels);
        values->setEditText(s.Values);
        offerFields();
        *color = s.Color;
        FrxShowColor(colorButton, s.Color);
        *loading = false;
    };
    QObject::connect(source, &QComboBox::currentIndexChanged, dlg, offerFields);
    QObject::connect(dataset, &QComboBox::currentTextChanged, dlg, offerFields);
    // textEdited fires for typing but not for the setText call in load.
    QObject::connect(seriesTitle, &QLineEdit::textEdited, dlg, [=] {
        store();
        refreshList();
    });
    QObject::connect(kind, &QComboBox::currentIndexChanged, dlg, [=] {
        store();
        refreshList();
    });
    // The form must be stored while the index still names the old row; load then moves it to the
    // new one.
    QObject::connect(list, &QListWidget::currentRowChanged, dlg, [=](int row) {
        store();
        load(row);
    });
    QObject::connect(addSeries, &QPushButton::clicked, dlg, [=] {
        store();
        TFrxChartSeriesModel s;
        // With no datasets on offer a new series starts with fixed values; value(0) then gives an
        // empty name rather than failing.
        s.FixedData = data.Datasets.isEmpty();
        s.DataSet = data.Datasets.value(0);
        model->Series.push_back(s);
        *current = int(model->Series.size()) - 1;
        // refreshList selects the new row with signals blocked, so the form has to be loaded by
        // hand.
        refreshList();
        load(*current);
    });
    QObject::connect(removeSeries, &QPushButton::clicked, dlg, [=] {
        if (*current < 0 || size_t(*current) >= model->Series.size())
            return;
        // The index then stays put or steps back to the last row: removing row 2 of three leaves
        // min(2, 1) = 1, and removing the sole series leaves -1, which disables the form.
        model->Series.erase(model->Series.begin() + *current);
        *current = std::min(*current, int(model->Series.size()) - 1);
        refreshList();
        load(*current);
    });
    QObject::connect(colorButton, &QPushButton::clicked, dlg, [=] {
        // Cancelling the colour dialog returns an invalid colour, which must not be mistaken for
        // automatic. The choice stays in the shared colour until the next store.
        const QColor c = QColorDialog::getColor(color->isValid() ? *color : QColor(Qt::blue), dlg, QStringLiteral("Seri Rengi"));
        if (!c.isValid())
            return;
        *color = c;
        FrxShowColor(colorButton, c);
    });
    QObject::connect(autoColor, &QPushButton::clicked, dlg, [=] {
        *color = QColor();
        FrxShowColor(colorButton, *color);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    QDialog* self = dlg;
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [=, &doc] {
        // The series on show may hold edits not yet in the model, so it is stored before anything
        // is checked.
        store();
        model->Title = title->toPlainText();
        model->Legend = legend->isChecked();
        model->BottomAxisCaption = bottom->text();
        model->LeftAxisCaption = left->text();
        // The first fault is shown with the number the list gives that series, and the dialog
        // stays open with the document untouched.
        for (size_t i = 0; i < model->Series.size(); ++i)
            if (const QString fault = CheckSeries(model->Series[i], int(i) + 1); !fault.isEmpty())
                return problem->setText(fault);
        // An error from the write is shown in the same label; the dialog is accepted only once the
        // write has gone through.
        try {
            doc.EditObject(name, QStringLiteral("Grafik"), [model](TFrxObject& obj) { FrxWriteChartModel(obj, *model); });
        } catch (const EFrxError& e) {
            return problem->setText(e.Message());
        }
        self->accept();
    });
    refreshList();
    load(model->Series.empty() ? -1 : 0);
    // This selects the row with signals on, so the form just loaded is stored into the same series
    // and loaded again.
    list->setCurrentRow(*current);
    return dlg;
}

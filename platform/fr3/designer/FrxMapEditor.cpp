// The map editor: the map's layers, each an ESRI shapefile whose regions are coloured
// by a dataset: the region key column of the file, the dataset field that names the
// region and the field whose sum colours it, from the colour of the least to that of
// the most; and the column whose text labels the regions.
#include "FrxObjectEditors.h"

#include "FrxComposite.h"
#include "FrxDesignDocument.h"
#include "FrxDesigner.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

using TLayer = TFrxMapLayerModel;

// Goes by the class name, so a child of another Tfrx...Layer class counts as a layer too: it is
// listed, edited and, when deleted from the list, taken out of the map. Other children of the map
// are never touched.
bool IsLayer(const TFrxObject& o)
{
    return o.ClassName().startsWith(QLatin1String("Tfrx")) && o.ClassName().contains(QLatin1String("Layer"));
}

// The file may stand under either of two properties. FileName is used only when MapFileName is
// absent and FileName is present; a layer with neither gets MapFileName. Reading and writing both
// go through here, so an edit lands in the property the value came from.
QString FileKey(const TFrxObject& layer)
{
    return !layer.HasProp(QStringLiteral("MapFileName")) && layer.HasProp(QStringLiteral("FileName")) ? QStringLiteral("FileName")
                                                                                                       : QStringLiteral("MapFileName");
}

TLayer ReadLayer(const TFrxObject& o)
{
    TLayer l;
    l.Name = o.Name();
    l.File = o.Prop(FileKey(o));
    l.DataSet = o.Prop(QStringLiteral("DataSetName"), o.Prop(QStringLiteral("DataSet")));
    l.KeyColumn = o.Prop(QStringLiteral("SpatialColumn"));
    l.KeyValue = o.Prop(QStringLiteral("SpatialValue"));
    l.Value = o.Prop(QStringLiteral("AnalyticalValue"));
    l.LabelColumn = o.Prop(QStringLiteral("LabelColumn"));
    // Unset, the colours the engine prints with.
    l.Start = FrxColorFromValue(o.Prop(QStringLiteral("ColorRanges.StartColor")), l.Start);
    l.End = FrxColorFromValue(o.Prop(QStringLiteral("ColorRanges.EndColor")), l.End);
    return l;
}

// Sets what changed (an empty text removes the property).
void Put(TFrxObject& o, const QString& name, const QString& value)
{
    if (value.isEmpty())
        o.RemoveProp(name);
    else if (o.Prop(name) != value || !o.HasProp(name))
        o.SetProp(name, value);
}

// Writes only what differs from the object's present state, so a layer the user did not change
// keeps its properties as they were.
void WriteLayer(TFrxObject& o, const TLayer& l)
{
    const TLayer was = ReadLayer(o);
    if (l.File != was.File)
        Put(o, FileKey(o), l.File);
    if (l.DataSet != was.DataSet) {
        // Decided before the loop, because the first Put may add DataSet and a later test would
        // then see it. A layer with neither property, such as a new one, gets both; a layer with
        // just one has just that one updated.
        const bool either = o.HasProp(QStringLiteral("DataSet")) || o.HasProp(QStringLiteral("DataSetName"));
        for (const QString& key : {QStringLiteral("DataSet"), QStringLiteral("DataSetName")})
            if (!either || o.HasProp(key))
                Put(o, key, l.DataSet);
    }
    const std::pair<QString, QString> texts[] = {{QStringLiteral("SpatialColumn"), l.KeyColumn}, {QStringLiteral("SpatialValue"), l.KeyValue},
                                                 {QStringLiteral("AnalyticalValue"), l.Value}, {QStringLiteral("LabelColumn"), l.LabelColumn}};
    for (const auto& [key, value] : texts)
        if (value != o.Prop(key))
            Put(o, key, value);
    // ReadLayer gives the default colour when the property is unset, so an unset colour stays
    // unset until another one is picked.
    if (l.Start != was.Start)
        Put(o, QStringLiteral("ColorRanges.StartColor"), FrxColorToValue(l.Start));
    if (l.End != was.End)
        Put(o, QStringLiteral("ColorRanges.EndColor"), FrxColorToValue(l.End));
}

// Returns the first fault as a sentence for the user, or an empty text when the layer can be
// written. n counts from 1, as the captions in the layer list do.
QString CheckLayer(const TLayer& l, int n)
{
    // An empty file name fails here as well, so a newly added layer cannot be accepted before a
    // file is chosen.
    if (!l.File.toLower().endsWith(QLatin1String(".shp")))
        return QStringLiteral("%1. katman: bir shapefile (.shp) seçin.").arg(n);
    if (!QFileInfo::exists(l.File))
        return QStringLiteral("%1. katman: %2 bulunamadı.").arg(n).arg(l.File);
    // The four data settings go together: all empty gives a map without colouring, all filled
    // gives a coloured one. A dataset alone is refused, and that is how a newly added layer starts
    // when datasets are offered. The label column does not count, since labels need no data.
    const bool anyData = !l.DataSet.isEmpty() || !l.KeyColumn.isEmpty() || !l.KeyValue.isEmpty() || !l.Value.isEmpty();
    if (anyData && (l.DataSet.isEmpty() || l.KeyColumn.isEmpty() || l.KeyValue.isEmpty() || l.Value.isEmpty()))
        return QStringLiteral("%1. katman: bölgeleri boyamak için veri kümesi, bölge sütunu, bölge alanı ve değer alanının "
                              "hepsi gerekir.").arg(n);
    // Both are expressions, not just field names, and are empty when the layer has no data, hence
    // the isEmpty test. The two texts go into one arg call, so a "%3" inside the expression is not
    // taken for a placeholder.
    for (const QString& e : {l.KeyValue, l.Value})
        if (const QString fault = TFrxDesigner::CheckExpression(e); !e.isEmpty() && !fault.isEmpty())
            return QStringLiteral("%1. katman: %2: %3").arg(n).arg(e, fault);
    return QString();
}

} // namespace

std::vector<TFrxMapLayerModel> FrxReadMapLayers(const TFrxObject& map)
{
    std::vector<TFrxMapLayerModel> layers;
    for (const auto& c : map.Children())
        if (IsLayer(*c))
            layers.push_back(ReadLayer(*c));
    return layers;
}

// Matches models to child objects by name: layers no longer in the list are taken out, named ones
// are updated in place, and a model with an empty name becomes a new object. The order of the list
// is not applied to objects that already exist.
void FrxWriteMapLayers(TFrxDesignDocument& doc, TFrxObject& map, const std::vector<TFrxMapLayerModel>& layers)
{
    // Collected first, because taking a child out while walking Children() would change the list
    // under the loop.
    std::vector<TFrxObject*> gone;
    for (const auto& c : map.Children())
        if (IsLayer(*c) && std::none_of(layers.begin(), layers.end(), [&](const TLayer& l) { return !l.Name.isEmpty() && l.Name == c->Name(); }))
            gone.push_back(c.get());
    for (TFrxObject* o : gone)
        map.TakeChild(o);
    for (const TLayer& l : layers) {
        TFrxObject* o = nullptr;
        for (const auto& c : map.Children())
            if (IsLayer(*c) && !l.Name.isEmpty() && c->Name() == l.Name)
                o = c.get();
        if (!o) {
            auto layer = TFrxObject::Create(QStringLiteral("TfrxMapFileLayer"));
            // The name is asked of the whole document, not just of this map, and is set before the
            // layer joins the map.
            layer->SetProp(QStringLiteral("Name"), doc.FreeName(QStringLiteral("MapLayer")));
            o = map.AddChild(std::move(layer));
        }
        WriteLayer(*o, l);
    }
}

// Returns null when the name does not belong to a map; otherwise the dialog, built but not shown.
// It edits a copy of the layers, and the document changes only on OK. The map pointer is used just
// for the first read; OK finds the object again by name. The OK handler holds doc by reference, so
// doc must outlive the dialog.
QDialog* FrxMapEditor(QWidget* parent, TFrxDesignDocument& doc, const QString& name, const TFrxEditorData& data)
{
    TFrxObject* map = doc.Object(name);
    if (!map || map->ClassName() != QLatin1String("TfrxMapView"))
        return nullptr;
    // The handlers run after this function has returned, so the state they share lives in shared
    // pointers that each of them copies.
    auto layers = std::make_shared<std::vector<TLayer>>(FrxReadMapLayers(*map));
    // The row whose values the form shows, or -1 for none. It is kept apart from the list's own
    // row so that store still knows the old row after the selection has moved.
    auto current = std::make_shared<int>(-1);
    // Set while load fills the form; store does nothing meanwhile, so a half-filled form cannot
    // overwrite the layer.
    auto loading = std::make_shared<bool>(false);
    auto start = std::make_shared<QColor>(), end = std::make_shared<QColor>();

    auto* dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("FrxMapEditor"));
    dlg->setWindowTitle(QStringLiteral("Harita Düzenleyici - %1").arg(name));
    dlg->resize(760, 480);
    auto* lay = new QVBoxLayout(dlg);
    const TFrxListPane pane = FrxListPane(QStringLiteral("Katmanlar"), QStringLiteral("Katman Ekle"), QStringLiteral("Katmanı Sil"));
    QListWidget* list = pane.List;
    QPushButton* addLayer = pane.Add;
    QPushButton* removeLayer = pane.Remove;
    QFormLayout* form = pane.Form;
    auto* fileRow = new QHBoxLayout;
    auto* file = new QLineEdit;
    file->setAccessibleName(QStringLiteral("Harita dosyası"));
    auto* browse = new QPushButton(QStringLiteral("Gözat..."));
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    // Editable, so that a column or expression that is not among the offered ones can still be
    // typed and kept.
    auto combo = [](const QString& accessible) {
        auto* c = new QComboBox;
        c->setEditable(true);
        c->setAccessibleName(accessible);
        return c;
    };
    QComboBox* dataset = combo(QStringLiteral("Veri kümesi"));
    dataset->addItem(QString());
    dataset->addItems(data.Datasets);
    QComboBox* keyColumn = combo(QStringLiteral("Bölge sütunu"));
    QComboBox* keyValue = combo(QStringLiteral("Bölge alanı"));
    QComboBox* value = combo(QStringLiteral("Değer alanı"));
    QComboBox* labelColumn = combo(QStringLiteral("Etiket sütunu"));
    auto* startButton = new QPushButton;
    startButton->setAccessibleName(QStringLiteral("En az rengi"));
    auto* endButton = new QPushButton;
    endButton->setAccessibleName(QStringLiteral("En çok rengi"));
    form->addRow(QStringLiteral("Harita dosyası (.shp)"), fileRow);
    form->addRow(QStringLiteral("Veri kümesi"), dataset);
    form->addRow(QStringLiteral("Bölge sütunu (dosyada)"), keyColumn);
    form->addRow(QStringLiteral("Bölge alanı (veride)"), keyValue);
    form->addRow(QStringLiteral("Değer alanı (toplanır)"), value);
    form->addRow(QStringLiteral("Etiket sütunu"), labelColumn);
    form->addRow(QStringLiteral("En az değerin rengi"), startButton);
    form->addRow(QStringLiteral("En çok değerin rengi"), endButton);
    auto* hint = new QLabel(QStringLiteral("Veri kümesinin bölge alanı dosyanın bölge sütunuyla eşleşen satırlarının değerleri "
                                           "toplanır; bölge bu toplama göre iki renk arasında boyanır, verisi olmayan bölge gri kalır."));
    hint->setWordWrap(true);
    form->addRow(hint);
    lay->addWidget(pane.Box, 1);
    QDialogButtonBox* buttons = nullptr;
    // Also sets buttons, which the handlers below need; the returned label shows why OK was
    // refused.
    QLabel* problem = FrxEditorFoot(lay, buttons);

    // Offers the columns of the file now named. Clearing a combo would lose its text, so the text
    // is put back afterwards, even if the file has no such column. Only the label column gets a
    // blank entry, being optional.
    auto offerColumns = [file, keyColumn, labelColumn] {
        const QStringList columns = FrxShapeFileColumns(file->text().trimmed());
        for (QComboBox* c : {keyColumn, labelColumn}) {
            const QString text = c->currentText();
            const QSignalBlocker block(c);
            c->clear();
            if (c == labelColumn)
                c->addItem(QString());
            c->addItems(columns);
            c->setEditText(text);
        }
    };
    auto offerFields = [data, dataset, keyValue, value] {
        for (QComboBox* c : {keyValue, value})
            FrxOfferFields(c, data, dataset->currentText().trimmed());
    };
    auto caption = [](const TLayer& l, size_t i) {
        return QStringLiteral("%1. %2").arg(i + 1).arg(l.File.isEmpty() ? (l.Name.isEmpty() ? QStringLiteral("yeni katman") : l.Name)
                                                                         : QFileInfo(l.File).fileName());
    };
    // Signals are blocked because clear() would report row -1, and the row handler would then load
    // that and lose *current. Callers must therefore call load themselves.
    auto refreshList = [=] {
        const QSignalBlocker block(list);
        list->clear();
        for (size_t i = 0; i < layers->size(); ++i)
            list->addItem(caption((*layers)[i], i));
        list->setCurrentRow(*current);
    };
    // Copies the form into the layer at *current, so it must run before *current changes. Name is
    // left alone, since it ties the layer to its object.
    auto store = [=] {
        if (*loading || *current < 0 || size_t(*current) >= layers->size())
            return;
        TLayer& l = (*layers)[size_t(*current)];
        l.File = file->text().trimmed();
        l.DataSet = dataset->currentText().trimmed();
        l.KeyColumn = keyColumn->currentText().trimmed();
        l.KeyValue = keyValue->currentText().trimmed();
        l.Value = value->currentText().trimmed();
        l.LabelColumn = labelColumn->currentText().trimmed();
        l.Start = *start;
        l.End = *end;
    };
    // With no valid row the fields are disabled and keep their old text, which store ignores.
    auto load = [=](int row) {
        *current = row;
        const bool any = row >= 0 && size_t(row) < layers->size();
        for (QWidget* w : std::initializer_list<QWidget*>{file, browse, dataset, keyColumn, keyValue, value, labelColumn, startButton,
                                                          endButton, removeLayer})
            w->setEnabled(any);
        if (!any)
            return;
        *loading = true;
        const TLayer& l = (*layers)[size_t(row)];
        file->setText(l.File);
        dataset->setEditText(l.DataSet);
        keyColumn->setEditText(l.KeyColumn);
        keyValue->setEditText(l.KeyValue);
        value->setEditText(l.Value);
        labelColumn->setEditText(l.LabelColumn);
        // Comes after the texts are set: the file name decides which columns are offered, and the
        // column texts are carried over.
        offerColumns();
        offerFields();
        *start = l.Start;
        *end = l.End;
        FrxShowColor(startButton, l.Start);
        FrxShowColor(endButton, l.End);
        *loading = false;
    };
    // Stores before refreshing, because the caption in the list is built from the stored file
    // name.
    QObject::connect(file, &QLineEdit::editingFinished, dlg, [=] {
        offerColumns();
        store();
        refreshList();
    });
    QObject::connect(dataset, &QComboBox::currentTextChanged, dlg, offerFields);
    QObject::connect(browse, &QPushButton::clicked, dlg, [=] {
        const QString chosen = QFileDialog::getOpenFileName(dlg, QStringLiteral("Harita Dosyası"), QFileInfo(file->text()).absolutePath(),
                                                            QStringLiteral("Shapefile (*.shp *.SHP)"));
        if (chosen.isEmpty())
            return;
        file->setText(chosen);
        // setText does not emit this signal, so it is sent by hand to give a chosen file the same
        // treatment as a typed one.
        emit file->editingFinished();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, dlg, [=](int row) {
        // *current is still the row being left, so its edits are saved before load moves on.
        store();
        load(row);
    });
    QObject::connect(addLayer, &QPushButton::clicked, dlg, [=] {
        store();
        TLayer l;
        l.DataSet = data.Datasets.value(0);
        layers->push_back(l);
        *current = int(layers->size()) - 1;
        refreshList();
        load(*current);
    });
    // The form is not stored, as its layer is going away. The row stays where it is and shows the
    // next layer, or moves up at the end: deleting row 2 of three gives min(2, 1) = 1, and
    // deleting the only layer gives -1, which disables the form.
    QObject::connect(removeLayer, &QPushButton::clicked, dlg, [=] {
        if (*current < 0 || size_t(*current) >= layers->size())
            return;
        layers->erase(layers->begin() + *current);
        *current = std::min(*current, int(layers->size()) - 1);
        refreshList();
        load(*current);
    });
    // A picked colour waits in the shared value and reaches the layer with the next store. A
    // cancelled colour dialog returns an invalid colour and changes nothing.
    for (auto [button, color, title] : {std::tuple{startButton, start, QStringLiteral("En Az Değerin Rengi")},
                                        std::tuple{endButton, end, QStringLiteral("En Çok Değerin Rengi")}})
        QObject::connect(button, &QPushButton::clicked, dlg, [=] {
            const QColor c = QColorDialog::getColor(*color, dlg, title);
            if (!c.isValid())
                return;
            *color = c;
            FrxShowColor(button, c);
        });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    QDialog* self = dlg;
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [=, &doc] {
        // Takes in edits to the open layer that no row change has stored yet. All layers are
        // checked before the document is touched, and any fault or EFrxError leaves the dialog
        // open with the reason shown.
        store();
        for (size_t i = 0; i < layers->size(); ++i)
            if (const QString fault = CheckLayer((*layers)[i], int(i) + 1); !fault.isEmpty())
                return problem->setText(fault);
        try {
            doc.EditObject(name, QStringLiteral("Harita"), [&doc, layers](TFrxObject& obj) { FrxWriteMapLayers(doc, obj, *layers); });
        } catch (const EFrxError& e) {
            return problem->setText(e.Message());
        }
        self->accept();
    });
    refreshList();
    load(layers->empty() ? -1 : 0);
    // refreshList ran while *current was still -1, so the first row is selected only here, after
    // load has set it.
    list->setCurrentRow(*current);
    return dlg;
}

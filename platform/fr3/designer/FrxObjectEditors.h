#pragma once
// The designer's editors of objects whose content is more than properties: a chart's
// title, legend, axes and series, and a map's layers. Each works on a copy and writes
// the object back on "Tamam" as one step of the document, so that undo takes the whole
// edit back.
#include <QColor>
#include <QStringList>

#include <functional>
#include <vector>

class QBoxLayout;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;
class TFrxDesignDocument;
class TFrxObject;

struct TFrxEditorData {
    // The datasets the report may use and the fields of each.
    QStringList Datasets;
    std::function<QStringList(const QString& dataset)> Fields;
};

// Editors of the named object (not yet shown); null when it is of another class.
QDialog* FrxChartEditor(QWidget* parent, TFrxDesignDocument& doc, const QString& name, const TFrxEditorData& data);
QDialog* FrxMapEditor(QWidget* parent, TFrxDesignDocument& doc, const QString& name, const TFrxEditorData& data);

// A map layer as the map editor edits it: the ESRI shapefile, and how its regions are
// coloured: the dataset's rows whose region field (an expression) equals a region's key
// column in the file add their value (an expression) to it; the least sum has the start
// colour, the most the end colour. The label column's text is printed on each region.
struct TFrxMapLayerModel {
    QString Name;   // the layer element's; empty for one to be added
    QString File, DataSet, KeyColumn, KeyValue, Value, LabelColumn;
    QColor Start = QColor(255, 240, 200), End = QColor(180, 20, 20);
};
std::vector<TFrxMapLayerModel> FrxReadMapLayers(const TFrxObject& map);
// Writes the layers into the map: layers not listed are removed, new ones added as file
// layers, and of the others only what changed is written.
void FrxWriteMapLayers(TFrxDesignDocument& doc, TFrxObject& map, const std::vector<TFrxMapLayerModel>& layers);

// A dataset field as the engine's expressions name it: frDB."AD".
QString FrxFieldExpression(const QString& dataset, const QString& field);

// --- shared by the editors ------------------------------------------------------------

// A colour button showing its colour ("Otomatik" for none).
void FrxShowColor(QPushButton* button, const QColor& color);
// "Tamam" and "Vazgeç" at the foot of the dialog's layout, under a line for what is
// wrong with the edit (returned).
QLabel* FrxEditorFoot(QBoxLayout* layout, QDialogButtonBox*& buttons);
// A list of items (series, layers) with buttons to add and remove one, beside a form
// for the item chosen.
struct TFrxListPane {
    QGroupBox* Box;
    QListWidget* List;
    QPushButton* Add;
    QPushButton* Remove;
    QFormLayout* Form;
};
TFrxListPane FrxListPane(const QString& title, const QString& add, const QString& remove);
// Offers the dataset's fields as expressions in an editable combo box, keeping its text.
void FrxOfferFields(QComboBox* box, const TFrxEditorData& data, const QString& dataset);

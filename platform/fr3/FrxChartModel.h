#pragma once
// What a designer edits of a chart object, read from and written back to the object in
// the form the engine prints it from: the chart's look in its "Chart" property (a
// binary component stream of the chart and its series) and the "TfrxSeriesItem"
// elements saying where each series takes its points. Writing changes only what the
// model holds: every other property of the stream, of the series and of the items,
// and every component or element it does not know, stays as it was, byte for byte.
#include <QColor>
#include <QString>

#include <vector>

class TFrxObject;

struct TFrxChartSeriesModel {
    // The series' class in the stream: "TBarSeries", "THorizBarSeries", "TLineSeries",
    // "TAreaSeries", "TPieSeries" (a class of another kind read from a stream is kept
    // while the kind is not changed).
    QString Kind = QStringLiteral("TBarSeries");
    QString Title;
    QColor Color;              // invalid: the palette's colour
    bool FixedData = false;    // fixed lists instead of a dataset's rows
    QString DataSet;
    // Labels and values: expressions over the dataset's fields (frDB."AD"), or, for fixed
    // data, lists separated by ";".
    QString Labels, Values;
    // Where it came from: the n-th streamed series and the n-th series item of the
    // object (-1 for a series added in the designer).
    int Streamed = -1;
    int Item = -1;
    bool operator==(const TFrxChartSeriesModel&) const = default;
};

struct TFrxChartModel {
    QString Title;             // lines separated by "\n"
    bool Legend = true;
    QString BottomAxisCaption, LeftAxisCaption;
    std::vector<TFrxChartSeriesModel> Series;
    // The object's stream could not be read; writing makes a new one.
    bool StreamUnreadable = false;
    bool operator==(const TFrxChartModel&) const = default;
};

TFrxChartModel FrxReadChartModel(const TFrxObject& chart);
// Writes the model into the chart object (its "Chart" property and series items).
void FrxWriteChartModel(TFrxObject& chart, const TFrxChartModel& model);

#pragma once
// The report host of the stored-design chooser: the shared host with the record ids and
// date range of the calling list, the functions stored designs call (record ids, date
// range, period and user values, a statement runner), and the invoice rule at the start
// of a document.
#include "FastReport3.h"

#include <QDateTime>
#include <QStringList>

class TFFastReport5 : public TFFastReport3 {
    Q_OBJECT
public:
    explicit TFFastReport5(QObject* parent = nullptr);

    // A new host owned by the application: "frDB".."frDB3" bound to the datasets given,
    // the record ids copied, the date range kept.
    static TFFastReport5* PrepareForm(const QStringList& recordIds, const QDateTime& date1, const QDateTime& date2,
                                      TDDSet* ftFR1, TDDSet* ftFR2, TDDSet* ftFR3);

    QStringList FCurrentRecordIds;
    QDateTime FFilterDate1;
    QDateTime FFilterDate2;
    // Whether the loaded design may run statements through AdoExec. Designs that came
    // from the central service are content, not code: the chooser turns it off for them.
    bool AdoExecAllowed = true;

    // The script functions in the order stored designs know them: declaration and
    // description, category "Zenkora".
    struct TFunctionInfo {
        QString Declaration;
        QString Description;
    };
    static const QList<TFunctionInfo>& Functions();

    // Invoice code control (the script and the layout's queries switched off for an
    // invoice printed from the hotel invoice form), then the shared rules.
    void frBeginDoc() override;

private:
    void registerStoredDesignFunctions();
};

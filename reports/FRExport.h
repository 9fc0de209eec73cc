#pragma once
// A report layout exported to a file without being shown or printed: the layout
// FR3/<layout> is loaded into a report host of its own, its standard objects (logo,
// institution titles, conditions, title and the user's name) are filled and the
// prepared pages are written into the export folder, as HTML when the kind is exactly
// "HTML" and as PDF for any other kind. The host is freed however the export ends.
#include <QString>

class TDDSet;

// The path written. The datasets (any may be null) are bound as "frDB", "frDB2" and
// "frDB3". A missing or unreadable layout, or a file that cannot be written, throws
// EFrxError.
QString FRExport(const QString& layout, const QString& file, const QString& kind, TDDSet* tFR, TDDSet* tFR2,
                 TDDSet* tFR3);

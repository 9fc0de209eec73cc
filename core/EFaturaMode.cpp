/*
 * Reads the e-invoice working mode from the settings into Program(). Text that is not a whole
 * number, or a number outside 0 to 3, is logged and stored as 0, so each path leaves a value from
 * 0 to 3.
 */
#include "EFaturaMode.h"

#include "ErrorRouter.h"
#include "ProgramValues.h"
#include "Settings.h"

void EFaturaCalismaYontemiOku()
{
    const QString integrator =
        ReadSetting(kEFaturaEntSection, QStringLiteral("Entegratör Kullanılıyor"), QStringLiteral("0"));
    // The integrator setting is the fallback: with no mode stored and the integrator at "1", the
    // mode becomes 1.
    const QString value = ReadSetting(kEFaturaModeSection, kEFaturaModeKey, integrator);
    bool ok = false;
    const int mode = value.trimmed().toInt(&ok);
    if (!ok) {
        LogErrorToFile(QStringLiteral("'%1' is not a valid integer value (%2/%3); e-fatura çalışma yöntemi 0 (Yok) alındı.")
                           .arg(value, kEFaturaModeSection, kEFaturaModeKey));
        Program().EFaturaCalismaYontemi = 0;
        return;
    }
    // Only the four modes exist; any other number would be taken for one of them by
    // whoever tests the mode loosely.
    if (mode < 0 || mode > 3) {
        LogErrorToFile(QStringLiteral("'%1' bir e-fatura çalışma yöntemi değil (0-3) (%2/%3); e-fatura çalışma yöntemi "
                                      "0 (Yok) alındı.")
                           .arg(value, kEFaturaModeSection, kEFaturaModeKey));
        Program().EFaturaCalismaYontemi = 0;
        return;
    }
    Program().EFaturaCalismaYontemi = mode;
}

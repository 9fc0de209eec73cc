#pragma once
// The e-invoice working mode of the whole run (Program().EFaturaCalismaYontemi):
// 0 none, 1 integrator, 2 portal, 3 direct connection. It lives here, below the
// service clients, because the shared data module reads it while it starts.
#include <QString>

// Reads "EFatura"/"EFatura Calisma Yontemi (0=Yok,1=Entegrator,2=Portal,3=DirekEnt)",
// whose default is "EFaturaEnt"/"Entegratör Kullanılıyor" (default "0"), into the
// program-wide mode. A value that is not a whole number from 0 to 3 gives mode 0 and a
// line in the error log: a mistyped setting must not stop the program from starting.
void EFaturaCalismaYontemiOku();

inline const QString kEFaturaModeSection = QStringLiteral("EFatura");
inline const QString kEFaturaModeKey = QStringLiteral("EFatura Calisma Yontemi (0=Yok,1=Entegrator,2=Portal,3=DirekEnt)");
inline const QString kEFaturaEntSection = QStringLiteral("EFaturaEnt");

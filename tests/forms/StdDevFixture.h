#pragma once
// What the standard list form's tests share: a form over a card table and the system
// tables the form reads and writes.
#include "DDSet.h"
#include "SchemaTables.h"
#include "StdDev.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDate>
#include <memory>

// A list form named FKARTLAR, captioned "Kartlar", over the table; counts its list's opens.
class TKartForm : public TFStdDev {
    Q_OBJECT
public:
    explicit TKartForm(const QString& table = QStringLiteral("KARTLAR"))
    {
        setObjectName(QStringLiteral("FKARTLAR"));
        setWindowTitle(QStringLiteral("Kartlar"));
        tDBG->eTableName = table;
        tDBG->BeforeOpen = [this](TDDSet*) { ++opens; };
    }
    int opens = 0;
};

// CONFIG, FORMLAR, FORMDETAY and SAYACLAR from the system's own definitions.
inline void CreateFormTables(TTestDatabase& db)
{
    for (const char* table : {"CONFIG", "FORMLAR", "FORMDETAY", "SAYACLAR"})
        db.schemaTable(QString::fromLatin1(table));
}

// The user rights table USERD from the system's own definition.
inline void CreateRightsTable(TTestDatabase& db)
{
    const TTableDef* userd = FindTableDef(QStringLiteral("USERD"));
    db.table(userd->name, userd->columns, {QStringLiteral("USERDID")});
}

// A form of the class created and shown, its events handled.
template <class T>
std::unique_ptr<T> ShowCreatedForm()
{
    auto f = std::make_unique<T>();
    f->EnsureCreated();
    f->show();
    QApplication::processEvents();
    return f;
}

// The form created and shown, its events handled; today fixed when a date is given.
inline std::unique_ptr<TKartForm> ShowKartForm(const QDate& today = QDate())
{
    auto f = std::make_unique<TKartForm>();
    if (today.isValid())
        f->Today = [today] { return today; };
    f->EnsureCreated();
    f->show();
    QApplication::processEvents();
    return f;
}

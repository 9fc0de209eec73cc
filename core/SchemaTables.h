#pragma once
// The suite's table definitions, grouped by the schema module that maintains them.
// Each table is a list of columns in the table's column order; the first column is
// the key. Table maintenance (SchemaUpkeep.h) creates a missing table from its
// definition and adds the columns an existing table lacks.
//
// Only the tables this system reads or writes carry their columns; a module lists
// the tables of its group that some part of the system touches.
#include "SqlDialectOps.h"

#include <QList>
#include <QString>
#include <QStringList>

// A secondary index the embedded engine keeps on a table, for the lookups that go
// through it on every bill (the key's own index is made with the table). A server's
// database is the customer's: its indexes are not touched.
struct TIndexDef {
    QString name;
    QStringList columns;
};

struct TTableDef {
    QString name;
    QList<TColumnDef> columns;   // the first one is the key
    QList<TIndexDef> indexes;

    const TColumnDef& key() const { return columns.first(); }
    const TColumnDef* column(const QString& name) const;
};

struct TSchemaModuleDef {
    QString name;            // "TFDMSTDTABLO", ...
    bool onSetup = false;    // the tables live in the setup database (DBSetup)
    QList<TTableDef> tables;

    const TTableDef* table(const QString& name) const;
};

// Company database: settings, users and rights, branches, currencies, audit log,
// program date, forms, messages, notes, phone book, access rows, report store.
const TSchemaModuleDef& TFDMSTDTABLO();
// Setup database "ZOZIDEDORE": counters, constants, cities and locations, e-invoice
// users, languages and dictionary, report designs and rights, companies, transaction log.
const TSchemaModuleDef& TFDMSETUPTABLO();
// Point of sale: open and archived bills, bill lines, tables, waiters, products,
// product groups, happy hours, department prices, bill payments.
const TSchemaModuleDef& TFDMPOSTABLO();
// Front office: departments, guests and reservations as far as the bills read them.
const TSchemaModuleDef& TFDMONTABLO();
// Sales and banquet: none of its tables is read or written by this system, so it
// carries none; the module exists so that company creation walks the same list.
const TSchemaModuleDef& TFDMONSATISTABLO();

// The definition of a table in any module (the company modules first); null when none.
const TTableDef* FindTableDef(const QString& table);

// Tables created by fixed statements at start-up (not part of a module's walk).
const TTableDef& ErisimTableDef();
const TTableDef& OtelTableDef();
const TTableDef& TdMenuTableDef();
const TTableDef& TdConnStrTableDef();
const TTableDef& SayaclarTableDef();

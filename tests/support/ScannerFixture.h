#pragma once
// A small restaurant for scanner tests: the point-of-sale tables on a fresh embedded
// database, the ticket and bill layouts, kitchen queues on a private CUPS server and the
// printer settings that connect them.
#include "DDSet.h"
#include "FDM.h"
#include "PrivateCups.h"
#include "TestFSDM.h"

#include <QStringList>
#include <memory>

class TScannerFixture {
public:
    // queues: the CUPS queues to create (empty: none, and no CUPS server is started).
    explicit TScannerFixture(const QStringList& queues = {"SICAK", "SOGUK", "KASA", "BAHCE"});
    ~TScannerFixture();

    TTestFSDM& env() { return *m_env; }
    TZenkoraDB& db() { return *FSDM->DB; }
    TPrivateCups* cups() { return m_cups.get(); }

    // Writes a text layout under Tsr/ (UTF-8 with a byte-order mark).
    void layout(const QString& name, const QString& text);
    // Adds a product (a group is created on first use with the given kind).
    void product(int id, const QString& name, const QString& group, int place, const QString& groupKind = "URUN");
    // Adds a bill and returns its number.
    void bill(int no, const QString& department, const QString& table, int dirty = -1, const QString& source = {});
    // Adds a line and returns its COUNTER.
    qlonglong line(int bill, int product, double quantity, double price = 10, bool sent = false);
    void table(const QString& no, const QString& department, const QString& group = {});

    // Reads one value.
    QVariant value(const QString& sql);
    // The lines still waiting for the kitchen.
    int unsent();

    std::unique_ptr<TFDM> fdm;

private:
    std::unique_ptr<TPrivateCups> m_cups;
    std::unique_ptr<TTestFSDM> m_env;
    QStringList m_groups;
};

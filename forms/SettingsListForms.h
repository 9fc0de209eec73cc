#pragma once
// Two small lists of the system's own values on the standard list form:
//   TFConfig "Konfigürasyon Tablosu" - the settings (CONFIG); only the value is edited.
//     A saved value enters the settings cache only where the key is not cached yet, so
//     the running program keeps the value it read until the editor is closed, which
//     empties the cache.
//   TFSabitler "Sabitler" - the constants (OPTIONS of the setup database) of one
//     section, the lists the constants look-ups of the forms offer.
#include "StdDev.h"

class QLabel;

class TFConfig : public TFStdDev {
    Q_OBJECT
public:
    explicit TFConfig(QWidget* parent = nullptr);
    QLabel* LDB = nullptr;   // the database name

    void FormShow() override;
    void FormClose(TCloseAction& Action) override;
};

class TFSabitler : public TFStdDev {
    Q_OBJECT
public:
    explicit TFSabitler(QWidget* parent = nullptr);
    // The constants section the opener works on (dataset name "." field name).
    QString Section;
};

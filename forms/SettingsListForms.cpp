/*
 * Sets up two list forms on top of TFStdDev: a constructor names the table, declares the dataset
 * fields and grid columns, and hooks one dataset event. The configuration list hands a posted row
 * to the settings cache and empties that cache when the form closes. The constants list works on
 * the setup database and fills a row's bookkeeping fields just before it is posted. Both hooks
 * wrap the handler that was on the dataset before, which therefore still runs first.
 */
#include "TextHelpers.h"
#include "SettingsListForms.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Settings.h"
#include "ZenkoraDB.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

TFConfig::TFConfig(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FConfig"));
    setWindowTitle(QStringLiteral("Konfigürasyon Tablosu"));
    tDBG->eTableName = QStringLiteral("CONFIG");
    for (const TFieldDef& d : {LabelledField(QStringLiteral("CONFIGID"), TFieldType::ftAutoInc, 0, QStringLiteral("Config ID"), true),
                               LabelledField(QStringLiteral("PROGNAME"), TFieldType::ftString, 50, QStringLiteral("Program Adı"), true),
                               LabelledField(QStringLiteral("SECTIONSTR"), TFieldType::ftString, 200, QStringLiteral("Bölüm"), true),
                               LabelledField(QStringLiteral("KEYNAME"), TFieldType::ftString, 200, QStringLiteral("Parametre Adı"), true),
                               LabelledField(QStringLiteral("VALUESTR"), TFieldType::ftString, 200, QStringLiteral("Değeri"))})
        tDBG->AddField(d);
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("CONFIGID"), QStringLiteral("Config ID"), 60, false),
                                    ListColumn(QStringLiteral("PROGNAME"), QStringLiteral("Program Adı"), 80, false),
                                    ListColumn(QStringLiteral("SECTIONSTR"), QStringLiteral("Bölüm"), 204),
                                    ListColumn(QStringLiteral("KEYNAME"), QStringLiteral("Parametre Adı"), 397),
                                    ListColumn(QStringLiteral("VALUESTR"), QStringLiteral("Değeri"), 173)});
    cxStdGrid->Model()->SetEditable(true);
    // The earlier handler is copied before the assignment below replaces it. It may be empty,
    // hence the test before the call.
    auto previous = tDBG->AfterPost;
    tDBG->AfterPost = [previous](TDDSet* ds) {
        if (previous)
            previous(ds);
        // The cache is given section, parameter name and value; PROGNAME takes no part in the key.
        CacheSetting(ds->FieldByName(QStringLiteral("SECTIONSTR"))->AsString(),
                     ds->FieldByName(QStringLiteral("KEYNAME"))->AsString(),
                     ds->FieldByName(QStringLiteral("VALUESTR"))->AsString());
    };
    LDB = new QLabel(this);
    LDB->setObjectName(QStringLiteral("LDB"));
    LDB->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label gets a place in the layout only when that layout is a vertical box; otherwise it
    // is just a child of the form.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->addWidget(LDB);
}

void TFConfig::FormShow()
{
    TFStdDev::FormShow();
    // Looked up at each show and not in the constructor, so a connection given to the dataset in
    // between is the one named. Without a connection the label is empty.
    TZenkoraDB* db = tDBG->EffectiveConnection();
    LDB->setText(db ? db->DatabaseName() : QString());
}

void TFConfig::FormClose(TCloseAction& Action)
{
    TFStdDev::FormClose(Action);
    // Done after the base form's close handling and whatever that leaves in Action.
    ClearSettingCache();
}

TFSabitler::TFSabitler(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FSabitler"));
    setWindowTitle(QStringLiteral("Sabitler"));
    // Without FSDM the dataset keeps its default connection.
    if (FSDM)
        tDBG->Connection = FSDM->DBSetup;
    tDBG->eTableName = QStringLiteral("OPTIONS");
    // Only NAME and VALUE get a grid column. The other fields apart from ID must still be
    // declared, because the BeforePost handler looks them up by name.
    for (const TFieldDef& d : {LabelledField(QStringLiteral("ID"), TFieldType::ftAutoInc, 0, QString()),
                               LabelledField(QStringLiteral("NAME"), TFieldType::ftString, 200, QStringLiteral("Adı")),
                               LabelledField(QStringLiteral("VALUE"), TFieldType::ftString, 50, QStringLiteral("Değeri")),
                               LabelledField(QStringLiteral("SECTION"), TFieldType::ftString, 200, QStringLiteral("Bölüm")),
                               LabelledField(QStringLiteral("ACTIVE"), TFieldType::ftBoolean, 0, QStringLiteral("Aktif")),
                               LabelledField(QStringLiteral("DELETED"), TFieldType::ftBoolean, 0, QString()),
                               LabelledField(QStringLiteral("CREATED"), TFieldType::ftDateTime, 0, QString()),
                               LabelledField(QStringLiteral("MODIFIED"), TFieldType::ftDateTime, 0, QString())})
        tDBG->AddField(d);
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("NAME"), QStringLiteral("Adı"), 252),
                                    ListColumn(QStringLiteral("VALUE"), QStringLiteral("Değeri"), 451)});
    auto previous = tDBG->BeforePost;
    // Captures the form and not the section text: Section is still empty while the constructor
    // runs and is read at each post, so the opener can set it afterwards.
    tDBG->BeforePost = [this, previous](TDDSet* ds) {
        if (previous)
            previous(ds);
        const QDateTime now = QDateTime::currentDateTime();
        // Written on edits as well as inserts, so a saved row belongs to the section the form is
        // working on at that moment.
        ds->FieldByName(QStringLiteral("SECTION"))->SetValue(StoredKey(Section));
        ds->FieldByName(QStringLiteral("ACTIVE"))->SetValue(true);
        ds->FieldByName(QStringLiteral("DELETED"))->SetValue(false);
        // The creation time stays what it was once the row exists.
        if (ds->State() == TDataSetState::dsInsert || ds->FieldByName(QStringLiteral("CREATED"))->IsNull())
            ds->FieldByName(QStringLiteral("CREATED"))->SetValue(now);
        // A constant entered with a name alone gets that name as its value: NAME "Kg" with an
        // empty VALUE is stored as "Kg" and "Kg".
        TField* value = ds->FieldByName(QStringLiteral("VALUE"));
        if (value->AsString().isEmpty())
            value->SetValue(ds->FieldByName(QStringLiteral("NAME"))->AsString());
        // An insert leaves MODIFIED alone; only a later edit stamps it.
        if (ds->State() == TDataSetState::dsEdit)
            ds->FieldByName(QStringLiteral("MODIFIED"))->SetValue(now);
    };
}

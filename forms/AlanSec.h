#pragma once
// TFAlanSec "Alan Seçimi": the field chooser. Two lists, the fields on offer (SrcList)
// and the chosen ones (DstList), with buttons that move items between them and
// reorder the chosen ones. As the SQL designer's chooser it offers the fields of a
// table and makes a SELECT of the chosen ones; TFKolonD "Kolon Dizayn" is the same
// window as a column chooser whose caller fills and reads the lists itself.
#include "FormML.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TDDSet;

// "SELECT f1,f2  FROM T WHERE 1=1 " [+ " ORDER BY o"]; "*" for all fields.
QString FieldChooserSql(const QStringList& fields, bool all, const QString& table, const QString& order);

class TFAlanSec : public TFormML {
    Q_OBJECT
public:
    explicit TFAlanSec(QWidget* parent = nullptr);

    QListWidget* SrcList = nullptr;   // "Alan Seçenekleri"
    QListWidget* DstList = nullptr;   // "Seçilenler"
    QPushButton *IncludeBtn = nullptr, *IncAllBtn = nullptr, *ExcludeBtn = nullptr, *ExAllBtn = nullptr,
                *UpBtn = nullptr, *DownBtn = nullptr, *OkBtn = nullptr, *BtnVazgec = nullptr;
    QLabel* LSiralama = nullptr;
    QComboBox* cbSiralama = nullptr;  // "Sıralama"
    QCheckBox* Hepsi = nullptr;       // "Tüm Alanları Seç (*)"

    // The designer's side: the dataset whose fields are offered and the table they come
    // from; after OK the SELECT of the choice.
    TDDSet* q = nullptr;
    QString TableName;
    QString ResultSql;

    // Offers the table's fields (the dataset opened on no row to learn them).
    void FormShow() override;
    // The SELECT of the chosen fields (or "*"), ordered by cbSiralama when it is set;
    // closes with OK.
    virtual void OkBtnClick();

    // Moves the selected items (in order) to the end of the other list; all items.
    void MoveSelected(QListWidget* from, QListWidget* to);
    void MoveAll(QListWidget* from, QListWidget* to);
    // The first selected chosen item one place up or down; nothing at the ends.
    void MoveChosen(int step);
    // ">"/">>" while the left list has items, "<"/"<<" while the right one has.
    void SetButtons();
    QStringList Chosen() const;
};

// TFKolonD "Kolon Dizayn": the chooser without order and "all fields"; its caller fills
// both lists before and reads DstList after an OK.
class TFKolonD : public TFAlanSec {
    Q_OBJECT
public:
    explicit TFKolonD(QWidget* parent = nullptr);
    void FormShow() override;
    void OkBtnClick() override;
};

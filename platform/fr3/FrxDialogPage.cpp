/*
 * Builds a modal window from a dialog page's controls and keeps widgets and object properties in
 * step. A person's change goes from a widget's signal into its object's property and then to the
 * script through the fire callback; after an event has run, the widgets are loaded again from the
 * properties. The page's ModalResult carries the outcome: Run clears it, events and buttons set
 * it, and FrxRunDialogPage turns the final number into yes or no. The window borrows the layout's
 * objects by raw pointer, so the page must outlive it.
 */
#include "FrxDialogPage.h"

#include "FrxFormat.h"
#include "FrxObjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <vector>

namespace {

constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;

// Reads the stored day number and drops its time of day. A text that is no number, an empty one
// included, gives today, so the date edit has something to show.
QDate DateOf(const TFrxObject* obj)
{
    bool ok = false;
    const double days = obj->Prop(QStringLiteral("Date")).toDouble(&ok);
    return ok ? FrxNumberToDateTime(days).date() : QDate::currentDate();
}

// One control on the window: what shows its object's properties again after a script ran.
struct TControl {
    TFrxObject* Obj = nullptr;
    QWidget* Widget = nullptr;
    // Loads the widget from Obj's properties. It runs with the widget's signals blocked, so it
    // must not count on them.
    std::function<void()> Refresh;
};

// The list of controls is filled once, in the constructor; an object that a script creates later
// gets no widget.
class TDialogPageWindow : public QDialog {
public:
    TDialogPageWindow(TFrxObject* page, std::function<void(TFrxObject*, const QString&)> fire, QWidget* parent)
        : QDialog(parent), m_page(page), m_fire(std::move(fire))
    {
        setWindowTitle(page->Prop(QStringLiteral("Caption"), page->Name()));
        // Sizes are held in range: a Width of 50 gives 120 and one of 2000 gives 1280; a missing
        // size gives 300 by 200.
        const int w = qBound(120, int(page->NumProp(QStringLiteral("Width"), 300)), 1280);
        const int h = qBound(80, int(page->NumProp(QStringLiteral("Height"), 200)), 800);
        resize(w, h);
        AddControls(page, this);
        RefreshAll();
    }

    // Fires an event and shows what the script left; closes when the page's modal
    // result was set by it.
    void Fire(TFrxObject* obj, const QString& event)
    {
        // Without a handler there is no refresh either, so the widgets stay as the person left
        // them.
        if (obj->Prop(event).isEmpty())
            return;
        m_fire(obj, event);
        RefreshAll();
        // isVisible keeps done() from running before exec() has shown the window; for OnShow and
        // OnActivate, Run reads the result itself. It also stops a second close once the window is
        // hidden.
        const int result = FrxModalResult(m_page->Prop(QStringLiteral("ModalResult")));
        if (result != 0 && isVisible())
            done(result);
    }

    int Run()
    {
        // A result left in the property would otherwise be returned by the early check below, and
        // no window would appear.
        m_page->SetProp(QStringLiteral("ModalResult"), QStringLiteral("0"));
        Fire(m_page, QStringLiteral("OnShow"));
        Fire(m_page, QStringLiteral("OnActivate"));
        // A script that closed the page as it showed leaves no window to wait at.
        if (const int early = FrxModalResult(m_page->Prop(QStringLiteral("ModalResult"))); early != 0)
            return early;
        const int result = exec();
        // Esc and the window's close button make exec() return 0; that is stored as 2, so the
        // caller can tell it from a page still open.
        const int mr = result == QDialog::Rejected ? kMrCancel : result;
        m_page->SetProp(QStringLiteral("ModalResult"), QString::number(mr));
        return mr;
    }

private:
    void RefreshAll()
    {
        for (const TControl& c : m_controls) {
            c.Widget->setVisible(c.Obj->BoolProp(QStringLiteral("Visible"), true));
            c.Widget->setEnabled(c.Obj->BoolProp(QStringLiteral("Enabled"), true));
            // Without the blocker, setChecked or setPlainText would look like the person's edit,
            // fire OnChange and come back here without end.
            const QSignalBlocker block(c.Widget);
            if (c.Refresh)
                c.Refresh();
        }
    }

    void Changed(TFrxObject* obj) { Fire(obj, QStringLiteral("OnChange")); }

    // Called again by Create for a group box or panel, with the box as parent, so a child's Left
    // and Top count from the box's corner. A class without a widget is skipped with what it holds.
    void AddControls(TFrxObject* container, QWidget* parent)
    {
        for (const auto& child : container->Children()) {
            TFrxObject* o = child.get();
            if (!FrxIsDialogControl(o))
                continue;
            QWidget* w = Create(o, parent);
            if (!w)
                continue;
            w->setGeometry(int(o->NumProp(QStringLiteral("Left"))), int(o->NumProp(QStringLiteral("Top"))),
                           qMax(1, int(o->NumProp(QStringLiteral("Width"), 80))), qMax(1, int(o->NumProp(QStringLiteral("Height"), 21))));
            w->setObjectName(o->Name());
            w->setToolTip(o->Prop(QStringLiteral("Hint")));
        }
    }

    // Makes the widget for one object, records its Refresh and connects its signals. Handlers that
    // carry a value store it before firing, so the script reads the new one. Null for a class not
    // listed here.
    QWidget* Create(TFrxObject* o, QWidget* parent)
    {
        const QString cls = o->ClassName();
        TControl c;
        c.Obj = o;
        if (cls == QLatin1String("TfrxLabelControl")) {
            auto* w = new QLabel(parent);
            c.Refresh = [w, o] { w->setText(o->Prop(QStringLiteral("Caption"))); };
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxEditControl")) {
            auto* w = new QLineEdit(parent);
            // An empty PasswordChar or "#0" leaves the text readable; another value hides it, with
            // Qt's own mask character rather than the one named.
            if (!o->Prop(QStringLiteral("PasswordChar")).isEmpty() && o->Prop(QStringLiteral("PasswordChar")) != QLatin1String("#0"))
                w->setEchoMode(QLineEdit::Password);
            if (const int max = int(o->NumProp(QStringLiteral("MaxLength"))); max > 0)
                w->setMaxLength(max);
            c.Refresh = [w, o] { w->setText(o->Prop(QStringLiteral("Text"))); };
            connect(w, &QLineEdit::textEdited, this, [this, o](const QString& text) {
                o->SetProp(QStringLiteral("Text"), text);
                Changed(o);
            });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxMemoControl")) {
            auto* w = new QPlainTextEdit(parent);
            c.Refresh = [w, o] { w->setPlainText(FrxMemoLines(o->Prop(QStringLiteral("Lines.Text"))).join(QLatin1Char('\n'))); };
            connect(w, &QPlainTextEdit::textChanged, this, [this, w, o] {
                // The property keeps its lines parted by CR LF while the widget uses LF alone, so
                // two typed lines are stored as "a\r\nb".
                o->SetProp(QStringLiteral("Lines.Text"), w->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
                Changed(o);
            });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxComboBoxControl")) {
            auto* w = new QComboBox(parent);
            // csDropDownList only chooses; the other styles take a typed text too.
            w->setEditable(o->Prop(QStringLiteral("Style")) != QLatin1String("csDropDownList"));
            w->setInsertPolicy(QComboBox::NoInsert);
            c.Refresh = [w, o] {
                // clear() drops the selection, so the items go in before the index is set. At
                // index -1 an editable box shows Text, which need not be one of the items.
                w->clear();
                w->addItems(FrxMemoLines(o->Prop(QStringLiteral("Items.Text"))));
                const int index = int(o->NumProp(QStringLiteral("ItemIndex"), -1));
                w->setCurrentIndex(index);
                if (w->isEditable())
                    w->setEditText(index >= 0 ? w->itemText(index) : o->Prop(QStringLiteral("Text")));
            };
            connect(w, &QComboBox::currentIndexChanged, this, [this, w, o](int index) {
                o->SetNumProp(QStringLiteral("ItemIndex"), index);
                o->SetProp(QStringLiteral("Text"), w->itemText(index));
                Changed(o);
            });
            if (w->isEditable())
                connect(w->lineEdit(), &QLineEdit::textEdited, this, [this, w, o](const QString& text) {
                    o->SetProp(QStringLiteral("Text"), text);
                    // findText gives -1 for a text that is no item, which is how a typed text is
                    // told from a chosen one.
                    o->SetNumProp(QStringLiteral("ItemIndex"), w->findText(text));
                    Changed(o);
                });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxListBoxControl")) {
            auto* w = new QListWidget(parent);
            c.Refresh = [w, o] {
                w->clear();
                w->addItems(FrxMemoLines(o->Prop(QStringLiteral("Items.Text"))));
                w->setCurrentRow(int(o->NumProp(QStringLiteral("ItemIndex"), -1)));
            };
            connect(w, &QListWidget::currentRowChanged, this, [this, o](int row) {
                o->SetNumProp(QStringLiteral("ItemIndex"), row);
                Changed(o);
            });
            // A click on the row that is already current changes no row but still has to fire
            // OnClick.
            connect(w, &QListWidget::itemClicked, this, [this, o] { Fire(o, QStringLiteral("OnClick")); });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxCheckBoxControl") || cls == QLatin1String("TfrxRadioButtonControl")) {
            QAbstractButton* w = cls == QLatin1String("TfrxCheckBoxControl") ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                                                            : new QRadioButton(parent);
            c.Refresh = [w, o] {
                w->setText(o->Prop(QStringLiteral("Caption")));
                w->setChecked(o->BoolProp(QStringLiteral("Checked"), false));
            };
            connect(w, &QAbstractButton::toggled, this, [this, w, o](bool checked) {
                o->SetBoolProp(QStringLiteral("Checked"), checked);
                // A radio button the person chose clicks; the one it turned off only changes.
                if (checked || qobject_cast<QCheckBox*>(w))
                    Fire(o, QStringLiteral("OnClick"));
                Changed(o);
            });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxDateEditControl")) {
            auto* w = new QDateEdit(parent);
            w->setCalendarPopup(true);
            w->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            c.Refresh = [w, o] { w->setDate(DateOf(o)); };
            connect(w, &QDateEdit::dateChanged, this, [this, o](QDate date) {
                o->SetProp(QStringLiteral("Date"), QString::number(FrxDateTimeToNumber(QDateTime(date, QTime(0, 0))), 'g', 15));
                Changed(o);
            });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxButtonControl") || cls == QLatin1String("TfrxBitBtnControl")) {
            auto* w = new QPushButton(parent);
            // Push buttons in a QDialog are auto-default, so Enter in an edit could press one;
            // with that off, the Default property decides.
            w->setAutoDefault(false);
            w->setDefault(o->BoolProp(QStringLiteral("Default"), false));
            c.Refresh = [w, o] { w->setText(o->Prop(QStringLiteral("Caption"))); };
            connect(w, &QPushButton::clicked, this, [this, o] {
                // OnClick goes first: if its script sets the page's ModalResult, Fire closes the
                // window and the button's own result is no longer used.
                Fire(o, QStringLiteral("OnClick"));
                const int result = FrxModalResult(o->Prop(QStringLiteral("ModalResult")));
                if (result != 0 && isVisible()) {
                    m_page->SetProp(QStringLiteral("ModalResult"), QString::number(result));
                    done(result);
                }
            });
            c.Widget = w;
        } else if (cls == QLatin1String("TfrxGroupBoxControl") || cls == QLatin1String("TfrxPanelControl")) {
            auto* w = new QGroupBox(parent);
            c.Refresh = [w, o] { w->setTitle(o->Prop(QStringLiteral("Caption"))); };
            c.Widget = w;
            // Recorded here and returned, so the box is listed once, ahead of the controls inside
            // it.
            m_controls.push_back(c);
            AddControls(o, w);
            return w;
        } else {
            return nullptr;
        }
        m_controls.push_back(c);
        return c.Widget;
    }

    TFrxObject* m_page;
    std::function<void(TFrxObject*, const QString&)> m_fire;
    std::vector<TControl> m_controls;
};

} // namespace

// A number is taken as it stands; otherwise the name's place in the list is the result, so "mrOk"
// gives 1. An unknown or empty text gives 0, as indexOf's -1 is raised to 0.
int FrxModalResult(const QString& value)
{
    static const QStringList names{QStringLiteral("MRNONE"), QStringLiteral("MROK"), QStringLiteral("MRCANCEL"), QStringLiteral("MRABORT"),
                                   QStringLiteral("MRRETRY"), QStringLiteral("MRIGNORE"), QStringLiteral("MRYES"), QStringLiteral("MRNO")};
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (ok)
        return n;
    return qMax(0, int(names.indexOf(value.trimmed().toUpper())));
}

// Goes by the shape of the name alone, so it can be true for a class that Create has no widget
// for.
bool FrxIsDialogControl(const TFrxObject* obj)
{
    const QString cls = obj->ClassName();
    return cls.startsWith(QLatin1String("Tfrx")) && cls.endsWith(QLatin1String("Control"));
}

// Results other than 1 count as not confirmed, mrYes (6) included.
bool FrxRunDialogPage(TFrxObject* page, const std::function<void(TFrxObject*, const QString&)>& fire, QWidget* parent)
{
    TDialogPageWindow window(page, fire, parent);
    return window.Run() == kMrOk;
}

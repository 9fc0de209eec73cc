#pragma once
// The form openers: forms of the suite are opened through ShowStdForm, ShowSelectForm
// and ShowModalForm rather than directly. They create the form under its instance name,
// hand it the opener and a filter, check the user's rights on it, open its list dataset
// in the asked mode and show it modally or as a window with a tab in the open-window tab
// bar of the main window. Forms opened so have no parent: the application owns them and
// they are found by their object name among the top-level widgets.
//
// With the rights switch on and nobody logged in (user level 0, empty rights code)
// every opener refuses every form that has no USERD row for the empty code.
#include "FormML.h"

#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QTabBar;
class TDDSet;

// What the openers need of a list form. The standard list forms derive from it beside
// TFormML; the two kinds take the filter differently.
class TStdListForm {
public:
    enum class TKind { StdDev, StdAdo };
    explicit TStdListForm(TKind kind) : ListKind(kind) {}
    virtual ~TStdListForm() = default;

    // The dataset behind the list grid.
    virtual TDDSet* ListDataSet() = 0;

    const TKind ListKind;
    QString OrgEFilter;     // StdDev: the filter the opener gave
    QString FCSRFilitre;    // StdDev: the filter the opener gave
    int AP = 0;             // the page to show
    bool Modal = false;
    bool SecModu = false;   // selection mode
    bool Secildi = false;   // a record was picked
};

// A form class the openers can create: its class name and a factory. The factory only
// constructs; the openers run the creation handler.
struct TFormClass {
    QString ClassName;
    std::function<TFormML*()> Create;
};
// Registers the class (a second registration of a name keeps the first) and gives the
// stored entry.
const TFormClass& RegisterFormClass(const TFormClass& formClass);
// The registered class of that name (any letter case); null when none.
const TFormClass* FindFormClass(const QString& className);
template <class T>
const TFormClass& FormClassOf()
{
    static const TFormClass& entry = RegisterFormClass(
        {QString::fromLatin1(T::staticMetaObject.className()), [] { return static_cast<TFormML*>(new T()); }});
    return entry;
}

// The instance name of a class: upper case without its first letter ("TFDYSec" gives "FDYSEC").
QString FormInstanceName(const QString& className);
// The application's top-level widget of that object name; null when none.
QWidget* FindAppForm(const QString& name);

// Modes of ShowStdForm: 0 list, 1 one record for change (the filter selects it), -1 a
// new record; any other value is handed on as the page. The result is the modal result
// (0 when shown without a modal loop or refused). In MDI mode a form opened without the
// modal flag is re-used when open; its rights are checked again for the new mode.
int ShowStdForm(const TFormClass& formClass, QPointer<TFormML>& instance, int mode, const QString& filter, bool modal,
                QWidget* opener = nullptr);
// Always a new instance in selection mode, shown modally and freed; 99 when a record
// was picked, else the modal result.
int ShowSelectForm(const TFormClass& formClass, QPointer<TFormML>& instance, const QString& filter);
// A new instance on the page, shown modally and freed; page 0 needs the list right,
// another the change right; the form named "FLogin" needs none.
int ShowModalForm(const TFormClass& formClass, QPointer<TFormML>& instance, int page, QWidget* opener = nullptr);

template <class T>
int ShowStdForm(QPointer<T>& instance, int mode, const QString& filter, bool modal, QWidget* opener = nullptr)
{
    QPointer<TFormML> form(instance.data());
    const int result = ShowStdForm(FormClassOf<T>(), form, mode, filter, modal, opener);
    instance = qobject_cast<T*>(form.data());
    return result;
}
template <class T>
int ShowSelectForm(QPointer<T>& instance, const QString& filter)
{
    QPointer<TFormML> form(instance.data());
    const int result = ShowSelectForm(FormClassOf<T>(), form, filter);
    instance = qobject_cast<T*>(form.data());
    return result;
}
template <class T>
int ShowModalForm(QPointer<T>& instance, int page, QWidget* opener = nullptr)
{
    QPointer<TFormML> form(instance.data());
    const int result = ShowModalForm(FormClassOf<T>(), form, page, opener);
    instance = qobject_cast<T*>(form.data());
    return result;
}

// Brings forward the form named by the sender's name from its fifth character on.
void ShowNavForm(QObject* sender);

// --- Open-window tab bar ------------------------------------------------------------------
// "PCForms" on the main window (the top-level widget named "FMain" or "FMainS"): at the
// bottom, 25 high, a close button on every tab, the form's caption as the tab's hint,
// new tabs in front. Without a main window there is no bar and these do nothing.

QTabBar* EnsureFormTabBar();
void AddFormTab(const QString& caption, QWidget* form);
void SetFormTabCaption(const QString& caption, QWidget* form);
void SelectFormTab(QWidget* form);
// No tab shows as the current one until a tab is chosen or selected again (a standard
// form going to the background does this).
void ClearFormTabSelection();
// The current tab; -1 while none is (or without a bar).
int SelectedFormTab();
// Removes the form's tab, then a tab of a form that is gone whose text is the caption.
void RemoveFormTab(QWidget* form);
// The form of a tab; null when it is gone.
QWidget* FormOfTab(int index);
// A tab's text: the caption; with a "-", the part before it and at most 20 characters
// from the "-" on.
QString FormTabText(const QString& caption);
// The bar's click: a tab of a form that is gone is removed, a minimized form restored,
// any other shown.
void PCFFormShow(int index);

// Sistem/"Standart Form <item text> Kısayolu" as the item's shortcut, appended to its hint.
void ApplyStdFormShortcut(QAction* item);

// Saves the form's window state, size and position in its FORMLAR row (by class name,
// any letter case), adding the row when missing.
void FormBoyutlariniKaydet(QWidget* form);

// Fills the base forms' hooks served here: the tab removal, the size saving and the
// system password prompt. Called once at start-up.
void InstallFormOpenerHooks();

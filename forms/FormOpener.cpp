/*
 * Creates windows from registered class entries, checks the user's rights on them, prepares their
 * list dataset and shows them modally or with a tab on the main window's bar. An opener runs from
 * createForm through the rights check to the dataset and then the display, so a refusal comes
 * before it changes the filter. Open forms are kept in no list: a form is found again by its
 * object name, its tab by the guarded pointer stored as tab data. The bar is looked up by name
 * too, so tab functions have no bar to work on without a main window.
 */
#include "FormOpener.h"

#include "Abort.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "SchemaUpkeep.h"
#include "Session.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "PasswordDialogs.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHelpEvent>
#include <QMainWindow>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>

#include <map>

namespace {

std::map<QString, TFormClass>& formClasses()
{
    // Built on the first call, so registration does not depend on the order of static
    // initialisation. Map nodes never move and nothing is erased here, so the references
    // RegisterFormClass gives out stay valid while more classes are added.
    static std::map<QString, TFormClass> classes;
    return classes;
}

// The open-window tab bar: the hint of a tab is its form's caption at the time.
class TFormTabBar : public QTabBar {
public:
    explicit TFormTabBar(QWidget* parent)
        : QTabBar(parent)
    {
        // tabBar() and EnsureFormTabBar() find the bar by this name; under another name a second
        // bar would be created.
        setObjectName(QStringLiteral("PCForms"));
        setShape(QTabBar::RoundedSouth);
        setTabsClosable(true);
        setFixedHeight(25);
        setExpanding(false);
        // A click on the tab that is already current emits no currentChanged, so the cleared look
        // is ended here as well. A click beside the tabs gives index -1, which PCFFormShow
        // rejects.
        connect(this, &QTabBar::tabBarClicked, this, [this](int index) {
            SetCleared(false);
            PCFFormShow(index);
        });
        connect(this, &QTabBar::currentChanged, this, [this] { SetCleared(false); });
        connect(this, &QTabBar::tabCloseRequested, this, [](int index) {
            // The bar never closes the tab itself: the form's destruction removes it.
            if (QWidget* form = FormOfTab(index)) {
                // An exception must not travel through Qt's signal dispatch, so one thrown while
                // the form closes ends here.
                try {
                    form->close();
                } catch (...) {
                }
            }
        });
    }

    // No tab drawn as the current one (the forms' windows are all in the background).
    void SetCleared(bool cleared)
    {
        if (cleared == m_cleared)
            return;
        // Only the drawing changes: QTabBar keeps its current index, which is why SelectedFormTab
        // asks Cleared() before it trusts that index.
        m_cleared = cleared;
        update();
    }
    bool Cleared() const { return m_cleared; }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!m_cleared) {
            QTabBar::paintEvent(e);
            return;
        }
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            // initStyleOption marks the current tab as selected; with that flag removed every tab
            // is drawn like a background one.
            tab.state &= ~QStyle::State_Selected;
            painter.drawControl(QStyle::CE_TabBarTab, tab);
        }
    }

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            // The title is read when the hint is asked for, so a caption changed after the tab was
            // added shows correctly. Between tabs, or over a tab whose form is gone, an old hint
            // is hidden.
            const int index = tabAt(help->pos());
            if (QWidget* form = index >= 0 ? FormOfTab(index) : nullptr)
                QToolTip::showText(help->globalPos(), form->windowTitle(), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QTabBar::event(e);
    }

private:
    bool m_cleared = false;
};

QWidget* mainWindow()
{
    // Without an application object there are no top-level widgets to search. The null result is
    // passed on by tabBar(), and its callers test for it.
    if (!qApp)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FMain") || w->objectName() == QLatin1String("FMainS"))
            return w;
    return nullptr;
}

QTabBar* tabBar()
{
    QWidget* main = mainWindow();
    return main ? main->findChild<QTabBar*>(QStringLiteral("PCForms")) : nullptr;
}

int tabIndexOf(QTabBar* bar, const QWidget* form)
{
    // A null form must not reach the comparison: the pointer stored for a destroyed form also
    // reads as null, and such a tab would count as a match.
    for (int i = 0; bar && form && i < bar->count(); ++i)
        if (bar->tabData(i).value<QPointer<QWidget>>().data() == form)
            return i;
    return -1;
}

TStdListForm* listFormOf(QWidget* form)
{
    // TStdListForm is a second base beside TFormML and no QObject, so qobject_cast cannot reach
    // it. The pointer lies inside the form and dies with it.
    return dynamic_cast<TStdListForm*>(form);
}

// Frees a form the opener made or found; a form that holds the opener goes once the
// opener's handler has returned.
void freeForm(QWidget* form, QWidget* opener = nullptr)
{
    if (!form)
        return;
    // Deleting the opener's own window at once would destroy the object whose handler is still
    // running. The name is cleared because the form exists until the event loop deletes it, and
    // FindAppForm would otherwise still find it under its instance name.
    if (opener && (opener == form || form->isAncestorOf(opener))) {
        form->hide();
        form->setObjectName(QString());
        form->deleteLater();
        return;
    }
    delete form;
}

TFormML* createForm(const TFormClass& formClass)
{
    // The unique_ptr frees the form if its creation handler throws; after release() the caller
    // owns it.
    std::unique_ptr<TFormML> form(formClass.Create());
    form->EnsureCreated();
    return form.release();
}

// Shows the page of the form's page control "PC" when it has one.
void showPage(QWidget* form, int page)
{
    // The page control may be a tab widget or a stacked widget. Without a "PC", or with one of
    // another type, nothing changes.
    QWidget* pc = form->findChild<QWidget*>(QStringLiteral("PC"));
    if (auto* tabs = qobject_cast<QTabWidget*>(pc))
        tabs->setCurrentIndex(page);
    else if (auto* stack = qobject_cast<QStackedWidget*>(pc))
        stack->setCurrentIndex(page);
}

bool hasPageControl(QWidget* form)
{
    return form->findChild<QWidget*>(QStringLiteral("PC")) != nullptr;
}

// Opens a list dataset anew; when it cannot be opened, the columns its table lacks are
// added and it is opened once more.
void reopen(TDDSet* ds)
{
    ds->Close();
    // Emptied before each Open, so a command text left from an earlier filter is not kept.
    ds->CommandText.clear();
    try {
        ds->Open();
    } catch (const EAbort&) {
        // Caught ahead of the general handler so that an abort is never taken for a missing
        // column; the caller receives it unchanged.
        throw;
    } catch (const std::exception&) {
        // TableNameFind has priority and eTableName is the fallback. For a table without a
        // definition there is nothing to add, so the original exception goes on; a failure of the
        // second Open also reaches the caller.
        const TTableDef* def = FindTableDef(ds->TableNameFind().isEmpty() ? ds->eTableName : ds->TableNameFind());
        if (!def)
            throw;
        AddMissingColumns(*def);
        ds->Close();
        ds->CommandText.clear();
        ds->Open();
    }
}

QString rightsCode()
{
    return FSDM ? FSDM->UserG : QString();
}

QString ownNoRightMessage()
{
    return ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Ozel Yetkiniz Yok Mesajı"), QString());
}

QString noRightMessage(const QString& caption, bool plainLetters)
{
    // The text from the settings replaces the whole message, group code and caption included.
    // ShowStdForm asks for the Turkish letters, the two other openers for the plain ones.
    const QString own = ownNoRightMessage();
    if (!own.isEmpty())
        return own;
    return plainLetters ? rightsCode() + QStringLiteral(" Kodlu Grup veya Kullanicinin ") + caption +
                              QStringLiteral(" Formunu Acma Yetkisi Yok")
                        : rightsCode() + QStringLiteral(" Kodlu Grup veya Kullanıcının ") + caption +
                              QStringLiteral(" Formunu Açma Yetkisi Yok");
}

// The rights ShowStdForm asks for a form in a mode.
bool stdFormAllowed(TFormML* form, int mode)
{
    // The object name compared is the instance name ShowStdForm sets, hence the upper case: class
    // "TFLogin2" becomes "FLOGIN2". The check must therefore run after setObjectName.
    if (!Program().RightsOn || form->objectName() == QLatin1String("FLOGIN2"))
        return true;
    const QString code = rightsCode();
    const QString caption = form->OrgCaption();
    if (listFormOf(form))
        return mode == 0 ? HasListRight(code, caption) : HasEditRight(code, caption) || HasSelectRight(code, caption);
    return Program().ModuleCode == 4096 ? HasListRight(code, caption) : HasEditRight(code, caption);
}

void setBranchCondition()
{
    const QString branch = Session().UserSubeID.trimmed();
    // A user without a branch gets a condition that is always true, so it can be joined with AND
    // in either case. The number is appended to a zero: branch "3" gives " (SUBEID=03 OR SUBEID IS
    // NULL OR SUBEID=0) ", and the leading zero does not change the value.
    Session().SubeCondition = branch.isEmpty() ? QStringLiteral(" 1=1 ")
                                               : QStringLiteral(" (SUBEID=0") + QString::number(SqlNumber(branch)) +
                                                     QStringLiteral(" OR SUBEID IS NULL OR SUBEID=0) ");
}

void bringForward(QWidget* form)
{
    // show() alone would leave a minimized window minimized, so that state is undone first.
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

} // namespace

// --- Classes and instances ---------------------------------------------------------------

const TFormClass& RegisterFormClass(const TFormClass& formClass)
{
    auto& classes = formClasses();
    // try_emplace leaves an existing entry untouched, and the reference is to the stored entry,
    // not to the argument.
    return classes.try_emplace(formClass.ClassName.toUpper(), formClass).first->second;
}

const TFormClass* FindFormClass(const QString& className)
{
    auto& classes = formClasses();
    // QString::toUpper follows no locale, so keys come out the same on a Turkish system: "i"
    // becomes "I" without a dot.
    const auto it = classes.find(className.toUpper());
    return it == classes.end() ? nullptr : &it->second;
}

QString FormInstanceName(const QString& className)
{
    return className.mid(1).toUpper();
}

QWidget* FindAppForm(const QString& name)
{
    if (!qApp || name.isEmpty())
        return nullptr;
    // Only top-level widgets are searched and letter case counts, so callers pass the upper-case
    // name FormInstanceName gives.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// --- Openers --------------------------------------------------------------------------------

int ShowStdForm(const TFormClass& formClass, QPointer<TFormML>& instance, int mode, const QString& filter, bool modal,
                QWidget* opener)
{
    const QString name = FormInstanceName(formClass.ClassName);
    // With MDI off every form is shown modally, whatever the caller asked for.
    const bool shownModally = modal || !Program().MdiOn;

    if (!shownModally) {
        EnsureFormTabBar();
        if (auto* existing = qobject_cast<TFormML*>(FindAppForm(name))) {
            // Set before the rights check, so the caller's variable points to the open form even
            // when the new mode is refused.
            instance = existing;
            // A form already open gets no more than a new one would: the rights of the
            // new mode are checked again before its list changes or goes into edit.
            if (!stdFormAllowed(existing, mode)) {
                ShowMsg(noRightMessage(existing->OrgCaption(), false));
                return 0;
            }
            if (TStdListForm* list = listFormOf(existing)) {
                TDDSet* ds = list->ListDataSet();
                // An unchanged filter does not reload the list, which keeps its current rows.
                if (ds && ds->eFilter != filter) {
                    ds->eFilter = filter;
                    reopen(ds);
                }
                // Edit needs an open dataset with a current record and the modify right of the
                // dataset itself; without them the form is just brought up.
                if (ds && mode == 1 && ds->Active() && !ds->IsEmpty() &&
                    (ds->eAllowedUpdateKinds & ukModify))
                    ds->Edit();
            }
            if (existing->isMinimized())
                existing->showNormal();
            else
                existing->show();
            SelectFormTab(existing);
            return 0;
        }
    } else if (QWidget* existing = FindAppForm(name)) {
        // A modal call starts from a new form, so one still open under the same name goes first.
        // If it contains the opener, freeForm only hides it and leaves the deletion to the event
        // loop.
        try {
            freeForm(existing, opener);
        } catch (...) {
        }
        instance.clear();
    }

    // Held in a QPointer because handlers run by show() or the modal loop may destroy the form; it
    // is tested again after both.
    QPointer<TFormML> form = createForm(formClass);
    // Named before the rights check, which looks at the name, and before display, so that a later
    // call finds the form.
    form->setObjectName(name);
    instance = form;

    TStdListForm* list = listFormOf(form);
    if (list && list->ListKind == TStdListForm::TKind::StdDev) {
        list->OrgEFilter = filter;
        list->FCSRFilitre = filter;
    }
    if (auto* simple = qobject_cast<TFSimple*>(form.data())) {
        simple->FCSRFilitre = filter;
        simple->Modal = modal;
    }
    form->FCSRSender = opener;
    setBranchCondition();
    if (list && hasPageControl(form))
        list->AP = qAbs(mode);
    if (list)
        list->Modal = shownModally;

    if (!stdFormAllowed(form, mode)) {
        // The message needs the form's caption, so it is built before the form is freed. The box
        // appears when the refused form is already gone or hidden.
        const QString message = noRightMessage(form->OrgCaption(), false);
        freeForm(form, opener);
        instance.clear();
        ShowMsg(message);
        return 0;
    }

    int result = 0;
    bool show = true;
    // Cleared so that a record picked in an earlier form is not taken for the result of this one.
    Program().SelectedRecordValue.clear();
    if (!list)
        RecordFormCaption(form->OrgCaption());
    TDDSet* ds = list ? list->ListDataSet() : nullptr;
    if (ds && mode == -1) {
        // A condition no row meets opens the dataset empty, so the insert starts without loading
        // the table.
        ds->eFilter = QStringLiteral("1=0");
        reopen(ds);
        ds->Insert();
    } else if (ds && mode == 1) {
        ds->eFilter = filter;
        reopen(ds);
        if (ds->IsEmpty()) {
            // The text shown is the one Open left behind, since reopen empties CommandText
            // beforehand.
            ShowWarningMsg(QStringLiteral("Aradığınız kayıt bulunmadı ! (") + ds->CommandText + u')');
            show = false;
        } else if (ds->eAllowedUpdateKinds & ukModify) {
            // Where the dataset does not allow changes the record is still shown, but not put into
            // edit state.
            ds->Edit();
        }
    } else if (ds && !filter.isEmpty()) {
        // In the remaining modes the filter narrows the dataset's own one: "A=1" with filter "B=2"
        // gives "A=1 AND B=2". Modes 1 and -1 replace it instead. The dataset is left closed here,
        // so the new filter takes effect at its next opening.
        if (ds->Active())
            ds->Close();
        ds->eFilter = ds->eFilter.isEmpty() ? filter : ds->eFilter + QStringLiteral(" AND ") + filter;
    }

    if (!show) {
        // A form that is not shown is not left behind, hidden, under its instance name.
        freeForm(form, opener);
        instance.clear();
        return 0;
    }
    if (shownModally) {
        // The result is taken before the form is freed. A form destroyed during the loop leaves
        // the QPointer null and must not be freed again.
        result = ExecModalDialog(*form);
        if (form)
            freeForm(form, opener);
        instance.clear();
        return result;
    }
    form->show();
    // The title is read after show(), when the show handlers may have changed it; a form that
    // destroyed itself there gets no tab.
    if (form)
        AddFormTab(form->windowTitle(), form);
    return 0;
}

namespace {

// A modal form lives for one call: freed at its end, its instance variable cleared.
struct TFreeFormAtEnd {
    QPointer<TFormML>& form;
    QPointer<TFormML>& instance;
    ~TFreeFormAtEnd()
    {
        // If the form is already gone the pointer is null, and deleting null does nothing.
        delete form.data();
        instance.clear();
    }
};

} // namespace

int ShowSelectForm(const TFormClass& formClass, QPointer<TFormML>& instance, const QString& filter)
{
    QPointer<TFormML> form = createForm(formClass);
    instance = form;
    // Declared after "form", whose reference it holds, and so destroyed before it. It covers the
    // refusal, the normal return and an exception alike.
    const TFreeFormAtEnd freeAtEnd{form, instance};

    TStdListForm* list = listFormOf(form);
    if (list) {
        if (list->ListKind == TStdListForm::TKind::StdDev) {
            list->FCSRFilitre = filter;
            list->Modal = true;
        }
        list->SecModu = true;
        list->AP = 0;
        showPage(form, 0);
    }

    if (Program().RightsOn) {
        const QString caption = form->OrgCaption();
        // Picking from a list needs only the list right; a form without a list asks for the edit
        // right.
        const bool allowed = list ? HasListRight(rightsCode(), caption) : HasEditRight(rightsCode(), caption);
        if (!allowed) {
            ShowMsg(noRightMessage(caption, true));
            return 0;
        }
    }

    // An empty filter becomes a true condition so that the AND below never lacks its right side.
    const QString condition = filter.isEmpty() ? QStringLiteral(" 1=1 ") : filter;
    Program().SelectedRecordValue.clear();
    if (list) {
        if (TDDSet* ds = list->ListDataSet())
            ds->eFilter = ds->eFilter.isEmpty() ? condition : ds->eFilter + QStringLiteral(" AND ") + condition;
    } else {
        RecordFormCaption(form->OrgCaption());
    }
    const int result = ExecModalDialog(*form);
    // "list" points into the form, so the form is tested first. Secildi is read before freeAtEnd
    // destroys the form on return.
    if (form && list && list->Secildi)
        return 99;
    return result;
}

int ShowModalForm(const TFormClass& formClass, QPointer<TFormML>& instance, int page, QWidget* opener)
{
    QPointer<TFormML> form = createForm(formClass);
    instance = form;
    const TFreeFormAtEnd freeAtEnd{form, instance};

    showPage(form, page);
    // No instance name is set in this opener, so the name compared is the one the form gave
    // itself, in mixed case.
    if (Program().RightsOn && form->objectName() != QLatin1String("FLogin")) {
        const QString caption = form->OrgCaption();
        const bool allowed = page != 0 ? HasEditRight(rightsCode(), caption) : HasListRight(rightsCode(), caption);
        if (!allowed) {
            ShowMsg(noRightMessage(caption, true));
            return 0;
        }
    }
    if (opener)
        form->FCSRSender = opener;
    return ExecModalDialog(*form);
}

void ShowNavForm(QObject* sender)
{
    if (!sender)
        return;
    // The first four characters are a prefix: "Nav_FDYSEC" leads to the form "FDYSEC". A name of
    // four characters or fewer leaves an empty string, for which FindAppForm gives null.
    if (QWidget* form = FindAppForm(sender->objectName().mid(4, 100)))
        bringForward(form);
}

// --- Tab bar ----------------------------------------------------------------------------------

QTabBar* EnsureFormTabBar()
{
    QWidget* main = mainWindow();
    if (!main)
        return nullptr;
    if (auto* bar = main->findChild<QTabBar*>(QStringLiteral("PCForms")))
        return bar;
    // A QMainWindow lays out its own areas, so the bar goes in through a fixed tool bar at the
    // bottom. Any other main widget takes it in its box layout, or at its lower edge in the bar's
    // fixed height of 25.
    if (auto* window = qobject_cast<QMainWindow*>(main)) {
        auto* holder = new QToolBar(window);
        holder->setObjectName(QStringLiteral("PCFormsHolder"));
        holder->setMovable(false);
        holder->setFloatable(false);
        auto* bar = new TFormTabBar(holder);
        holder->addWidget(bar);
        window->addToolBar(Qt::BottomToolBarArea, holder);
        return bar;
    }
    auto* bar = new TFormTabBar(main);
    if (auto* box = qobject_cast<QBoxLayout*>(main->layout()))
        box->addWidget(bar);
    else
        bar->setGeometry(0, main->height() - 25, main->width(), 25);
    bar->show();
    return bar;
}

QString FormTabText(const QString& caption)
{
    // The first "-" counts, and the 20 characters include it: "Cari-ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    // becomes "Cari-ABCDEFGHIJKLMNOPQRS".
    const qsizetype dash = caption.indexOf(u'-');
    if (dash < 0)
        return caption;
    return caption.left(dash) + caption.mid(dash, 20);
}

void AddFormTab(const QString& caption, QWidget* form)
{
    QTabBar* bar = EnsureFormTabBar();
    // A form has at most one tab; adding it again changes nothing, not even the selection.
    if (!bar || !form || tabIndexOf(bar, form) >= 0)
        return;
    // The tab starts without text because SetFormTabCaption finds it by its data, which must be
    // stored first.
    bar->insertTab(0, QString());
    bar->setTabData(0, QVariant::fromValue(QPointer<QWidget>(form)));
    SetFormTabCaption(caption, form);
    bar->setCurrentIndex(0);
    if (auto* own = dynamic_cast<TFormTabBar*>(bar))
        own->SetCleared(false);
}

void SetFormTabCaption(const QString& caption, QWidget* form)
{
    QTabBar* bar = tabBar();
    const int index = tabIndexOf(bar, form);
    if (index >= 0)
        bar->setTabText(index, FormTabText(caption));
}

void SelectFormTab(QWidget* form)
{
    QTabBar* bar = tabBar();
    const int index = tabIndexOf(bar, form);
    if (index >= 0)
        bar->setCurrentIndex(index);
    // setCurrentIndex emits nothing when the tab is already current, so the cleared look has to be
    // ended explicitly.
    if (auto* own = dynamic_cast<TFormTabBar*>(bar); own && index >= 0)
        own->SetCleared(false);
}

void ClearFormTabSelection()
{
    if (auto* own = dynamic_cast<TFormTabBar*>(tabBar()))
        own->SetCleared(true);
}

int SelectedFormTab()
{
    QTabBar* bar = tabBar();
    if (!bar)
        return -1;
    // While the bar is cleared its index still names the last current tab, which callers must not
    // take for a selection.
    if (auto* own = dynamic_cast<TFormTabBar*>(bar); own && own->Cleared())
        return -1;
    return bar->currentIndex();
}

QWidget* FormOfTab(int index)
{
    QTabBar* bar = tabBar();
    if (!bar || index < 0 || index >= bar->count())
        return nullptr;
    // The QPointer in the tab data turns null by itself when the form is destroyed.
    return bar->tabData(index).value<QPointer<QWidget>>().data();
}

void RemoveFormTab(QWidget* form)
{
    QTabBar* bar = tabBar();
    if (!bar || !form)
        return;
    try {
        // The form's own tab is found by pointer, not by text, since several forms can share a
        // caption.
        const int index = tabIndexOf(bar, form);
        if (index >= 0)
            bar->removeTab(index);
        // A tab left behind by a form that is gone, under the same caption. A tab of
        // another open form is never taken, whatever its text.
        const QString text = FormTabText(form->windowTitle());
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == text && !FormOfTab(i)) {
                bar->removeTab(i);
                // One such tab is removed per call; stopping here also avoids going on with
                // indexes the removal has shifted.
                break;
            }
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
    }
}

void PCFFormShow(int index)
{
    QTabBar* bar = tabBar();
    if (!bar || index < 0 || index >= bar->count())
        return;
    QWidget* form = FormOfTab(index);
    if (!form) {
        bar->removeTab(index);
        return;
    }
    bringForward(form);
}

// --- Shortcuts, form sizes, hooks ---------------------------------------------------------------

void ApplyStdFormShortcut(QAction* item)
{
    if (!item)
        return;
    // For an item "Kaydet" the key read is "Standart Form Kaydet Kısayolu"; a value "F2" turns the
    // hint "Kaydet" into "Kaydet (F2)". Each call appends to the hint, so call it once per item.
    const QString key = ReadSetting(QStringLiteral("Sistem"),
                                    QStringLiteral("Standart Form ") + item->text() + QStringLiteral(" Kısayolu"), QString());
    if (key.isEmpty())
        return;
    item->setShortcut(QKeySequence::fromString(key));
    item->setToolTip(item->toolTip() + QStringLiteral(" (") + key + u')');
}

void FormBoyutlariniKaydet(QWidget* form)
{
    if (!form)
        return;
    // The key is the class name, so all instances of a class share one row.
    const QString className = QString::fromLatin1(form->metaObject()->className());
    TDDSet forms;
    forms.setObjectName(QStringLiteral("TFORMLAR"));
    forms.eTableName = QStringLiteral("FORMLAR");
    forms.eColumns = QStringLiteral("FORMADI,WSTATE,WIDTH,HEIGHT,FLEFT,FTOP");
    // Located here rather than by the server: whether "i" and "I" are one letter depends
    // on the database's collation (not under a Turkish one), and a class name is compared
    // letter by letter as written in any case.
    forms.Open();
    if (!forms.Locate(QStringLiteral("FORMADI"), {className}, true)) {
        forms.Insert();
        forms.FieldByName(QStringLiteral("FORMADI"))->SetAsString(className);
    } else {
        forms.Edit();
    }
    // Stored as 0 normal, 1 minimized, 2 maximized. Qt can report both flags at once, and
    // minimized then wins.
    const int state = form->isMinimized() ? 1 : form->isMaximized() ? 2 : 0;
    forms.FieldByName(QStringLiteral("WSTATE"))->SetAsInteger(state);
    forms.FieldByName(QStringLiteral("WIDTH"))->SetAsInteger(form->width());
    forms.FieldByName(QStringLiteral("HEIGHT"))->SetAsInteger(form->height());
    forms.FieldByName(QStringLiteral("FLEFT"))->SetAsInteger(form->x());
    forms.FieldByName(QStringLiteral("FTOP"))->SetAsInteger(form->y());
    forms.Post();
}

void InstallFormOpenerHooks()
{
    // The hooks pass a reference while the functions take a pointer that may be null, hence the
    // wrappers.
    FormHooks().RemoveFormTab = [](TFormML& form) { RemoveFormTab(&form); };
    FormHooks().SaveFormSize = [](TFormML& form) { FormBoyutlariniKaydet(&form); };
    FormHooks().AskSystemPassword = [] { return AskSystemPassword(); };
}

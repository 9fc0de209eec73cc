/*
 * Looks up the texts of a form's objects in the dictionary and writes the translations back in
 * place. Walk visits the objects, SlotsOf describes the texts of each one as slots with a setter,
 * SourceOf finds the Turkish source, and TranslateSlot looks it up, sets the result and has
 * Remember store source and result as dynamic properties of the object. LangCollectFormTexts takes
 * the same path as far as SourceOf, then adds dictionary entries instead of setting texts. Both
 * must build the looked-up text by the same rules, or collected entries would not be found later.
 */
#include "Translate.h"

#include "ErrorRouter.h"
#include "Format.h"
#include "Messages.h"
#include "ProgramValues.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <functional>

QString TranslateText(const QString& text, int type)
{
    const QString result = LangTranslate(text, type == 1);
    if (result.trimmed().isEmpty())
        return text;
    return result;
}

QString TranslateFormat(const QString& format, const QVariantList& args, int type)
{
    // The format is looked up with its placeholders still in it, so one dictionary entry serves
    // whatever arguments follow.
    return Format(TranslateText(format, type), args);
}

// --- Item lists -----------------------------------------------------------------------

namespace {

bool IsBlankChar(QChar c)
{
    return c.unicode() <= 0x20;
}

bool NeedsQuotes(const QString& item)
{
    for (QChar c : item)
        if (IsBlankChar(c) || c == u'"' || c == u',')
            return true;
    return false;
}

QString Quoted(const QString& item)
{
    QString s = item;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// A translated button piece without its "n:" prefix.
QString WithoutButtonIndex(const QString& piece)
{
    // Digits count as a prefix only when a ":" follows them directly: "12:Aç" gives "Aç", while
    // "12", ":Aç" and "Aç:1" come back whole.
    int i = 0;
    while (i < piece.size() && piece[i].isDigit())
        ++i;
    if (i > 0 && i < piece.size() && piece[i] == u':')
        return piece.mid(i + 1);
    return piece;
}

} // namespace

QString LangJoinItems(const QStringList& items, TLangJoin join)
{
    QStringList parts;
    switch (join) {
    case TLangJoin::Delimited:
        // A lone empty item is written as two quotes, because an empty list already joins to an
        // empty text. Among other items an empty one stays bare: "a" and "" give "a,".
        if (items.size() == 1 && items[0].isEmpty())
            return QStringLiteral("\"\"");
        for (const QString& item : items)
            parts << (NeedsQuotes(item) ? Quoted(item) : item);
        break;
    case TLangJoin::Plain:
        parts = items;
        break;
    case TLangJoin::Buttons:
        for (int i = 0; i < items.size(); ++i)
            parts << QString::number(i) + u':' + items[i];
        break;
    }
    return parts.join(u',');
}

QStringList LangSplitItems(const QString& text)
{
    QStringList pieces;
    const int n = text.size();
    int i = 0;
    if (text.trimmed().isEmpty())
        return pieces;
    // Leaves only after a piece that reached the end of the text, so a trailing "," yields one
    // more, empty piece: "a," gives "a" and "". The pieces keep their positions, which
    // TranslateSlot needs to match them to items by index.
    while (true) {
        while (i < n && IsBlankChar(text[i]))
            ++i;
        QString piece;
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Two quotes in a row inside a quoted piece stand for one and do not close it:
                    // "a ""b""",c gives the pieces a "b" and c. Without a closing quote the piece
                    // runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        piece += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += text[i++];
            }
            // Anything between the closing quote and the next "," is dropped.
            while (i < n && text[i] != u',')
                ++i;
        } else {
            const int start = i;
            while (i < n && text[i] != u',')
                ++i;
            piece = text.mid(start, i - start);
            // Only the right end needs trimming here; the blanks on the left were skipped before
            // the piece began.
            int end = piece.size();
            while (end > 0 && IsBlankChar(piece[end - 1]))
                --end;
            piece.truncate(end);
        }
        pieces << piece;
        if (i >= n)
            break;
        ++i;   // the ","
    }
    return pieces;
}

// --- Forms --------------------------------------------------------------------------------

namespace {

// One translatable text or item list of an object.
struct TLangSlot {
    // Not owned. The slot and its setter hold plain pointers, so a slot is used at once during the
    // visit that built it and is not kept.
    QObject* owner = nullptr;
    QString id;                // names the remembered source on the owner
    bool list = false;         // an item list (one entry for all items) or a caption
    TLangJoin join = TLangJoin::Delimited;
    QStringList current;       // as shown now
    // For a caption the index is ignored; for a list it is the item's position in current.
    std::function<void(int index, const QString& text)> set;
};

QByteArray SourceProperty(const QString& id)
{
    return ("_langSource_" + id).toUtf8();
}

QByteArray ShownProperty(const QString& id)
{
    return ("_langShown_" + id).toUtf8();
}

// The Turkish source of a slot: what was remembered, unless the program has changed the
// texts since they were translated.
QStringList SourceOf(const TLangSlot& slot)
{
    // No remembered text means the object has not been translated yet, so what it shows is the
    // source.
    const QVariant shown = slot.owner->property(ShownProperty(slot.id));
    if (!shown.isValid())
        return slot.current;
    const QStringList source = slot.owner->property(SourceProperty(slot.id)).toStringList();
    // With source "Aç" remembered as shown "Open", a caption still reading "Open" gives "Aç"
    // again. A caption the program has since set to "Sil" differs from "Open" and becomes the new
    // source.
    if (shown.toStringList() == slot.current)
        return source;
    // Relabelled on screen: the caption is the source's new translation.
    if (!slot.list && Program().TranslateOn && LangTranslate(source.value(0), false) == slot.current.value(0))
        return source;
    return slot.current;
}

void Remember(const TLangSlot& slot, const QStringList& source, const QStringList& shown)
{
    // The two properties belong together: the source is believed only while the shown texts still
    // match the object, so a change of one needs the other written as well.
    slot.owner->setProperty(SourceProperty(slot.id), source);
    slot.owner->setProperty(ShownProperty(slot.id), shown);
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// An object without the property gives an invalid variant, which reads as false. The mark covers
// the object's own texts only: Walk still enters its children, and its tooltip is still cleared.
bool NoTranslate(const QObject* o)
{
    return o->property("noTranslate").toBool();
}

QTabWidget* OwningTabWidget(QTabBar* bar)
{
    auto* tabs = qobject_cast<QTabWidget*>(bar->parent());
    // The parent alone does not decide it, since a separate tab bar can also be a direct child of
    // a tab widget.
    return tabs && tabs->tabBar() == bar ? tabs : nullptr;
}

void AddCaption(QList<TLangSlot>& found, QObject* owner, const QString& id, const QString& text,
                std::function<void(const QString&)> set)
{
    // Blank captions get no slot, so they are neither looked up nor collected.
    if (IsBlank(text))
        return;
    TLangSlot slot;
    slot.owner = owner;
    slot.id = id;
    slot.current = QStringList{text};
    slot.set = [set = std::move(set)](int, const QString& t) { set(t); };
    found << slot;
}

void AddList(QList<TLangSlot>& found, QObject* owner, TLangJoin join, const QStringList& items,
             std::function<void(int, const QString&)> set)
{
    if (items.isEmpty())
        return;
    TLangSlot slot;
    slot.owner = owner;
    // One fixed id is enough because the branches in SlotsOf add at most one list per object; a
    // second list on the same owner would overwrite the first one's remembered texts.
    slot.id = QStringLiteral("items");
    slot.list = true;
    slot.join = join;
    slot.current = items;
    slot.set = std::move(set);
    found << slot;
}

// The translatable texts of one object.
QList<TLangSlot> SlotsOf(QObject* o)
{
    QList<TLangSlot> found;
    if (NoTranslate(o))
        return found;

    if (auto* action = qobject_cast<QAction*>(o)) {
        if (!action->isSeparator())
            AddCaption(found, action, QStringLiteral("caption"), action->text(),
                       [action](const QString& t) { action->setText(t); });
        // An action is not a widget, so none of the tests below could match it.
        return found;
    }
    if (auto* label = qobject_cast<QLabel*>(o))
        AddCaption(found, label, QStringLiteral("caption"), label->text(),
                   [label](const QString& t) { label->setText(t); });
    if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        // A tool button showing an action takes its text from the action.
        auto* tool = qobject_cast<QToolButton*>(button);
        if (!tool || !tool->defaultAction())
            AddCaption(found, button, QStringLiteral("caption"), button->text(),
                       [button](const QString& t) { button->setText(t); });
    }
    if (auto* group = qobject_cast<QGroupBox*>(o))
        AddCaption(found, group, QStringLiteral("caption"), group->title(),
                   [group](const QString& t) { group->setTitle(t); });

    // Stands apart from the caption tests above, so a group box that implements ILangItemList
    // yields both its title and its items. It is tested before the tab bar and combo box, so a
    // control derived from one of those answers through the interface. The interface is not a
    // QObject, hence dynamic_cast.
    if (auto* list = dynamic_cast<ILangItemList*>(o)) {
        AddList(found, o, list->LangJoin(), list->LangItems(),
                [list](int i, const QString& t) { list->SetLangItem(i, t); });
    } else if (auto* bar = qobject_cast<QTabBar*>(o)) {
        QStringList tabs;
        for (int i = 0; i < bar->count(); ++i)
            tabs << bar->tabText(i);
        // The split decides the dictionary key: pages "A" and "B" of a tab widget are looked up as
        // "A" and as "B", the tabs of a lone bar as "A,B".
        if (OwningTabWidget(bar)) {
            // The pages of a tab widget: each caption an entry of its own.
            for (int i = 0; i < bar->count(); ++i)
                AddCaption(found, bar, QStringLiteral("tab%1").arg(i), tabs[i],
                           [bar, i](const QString& t) { bar->setTabText(i, t); });
        } else {
            AddList(found, bar, TLangJoin::Delimited, tabs, [bar](int i, const QString& t) { bar->setTabText(i, t); });
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
        // Only a combo with its own items: a combo over a data model lists data.
        if (qobject_cast<QStandardItemModel*>(combo->model())) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            AddList(found, combo, TLangJoin::Delimited, items,
                    [combo](int i, const QString& t) { combo->setItemText(i, t); });
        }
    } else if (qobject_cast<QTableView*>(o) || qobject_cast<QTreeView*>(o)) {
        auto* view = static_cast<QAbstractItemView*>(o);
        if (QAbstractItemModel* model = view->model()) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                // A column without a caption shows its number.
                if (caption == QString::number(c + 1))
                    continue;
                AddCaption(found, view, QStringLiteral("column%1").arg(c), caption, [model, c](const QString& t) {
                    model->setHeaderData(c, Qt::Horizontal, t, Qt::DisplayRole);
                });
            }
        }
    }
    return found;
}

// Controls that answer for the objects inside them (or whose insides are Qt's own).
bool IsLeaf(QObject* o)
{
    return dynamic_cast<ILangItemList*>(o) || qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o) ||
           qobject_cast<QCalendarWidget*>(o) || qobject_cast<QAbstractItemView*>(o);
}

// Another form, a dialog or a pop-up window (menus excepted): not part of this form's texts.
bool IsOtherWindow(QObject* o)
{
    // Objects that are not widgets, such as actions, give false and are walked. A menu is a window
    // for Qt too, and without the exception its actions would be missed.
    auto* w = qobject_cast<QWidget*>(o);
    return w && (qobject_cast<QDialog*>(w) || (w->isWindow() && !qobject_cast<QMenu*>(w)));
}

// Depth first, each child before its own children. The parent itself is neither visited nor
// tested, so a dialog can be the root, and its window title needs separate handling.
void Walk(QObject* parent, const std::function<void(QObject*)>& visit)
{
    // A copy: a visit may add children (a dynamic property adds none, a model may).
    const QObjectList children = parent->children();
    for (QObject* child : children) {
        if (IsOtherWindow(child))
            continue;
        visit(child);
        // The leaf itself has been visited by now; only its inside is left out.
        if (!IsLeaf(child))
            Walk(child, visit);
    }
}

void TranslateSlot(const TLangSlot& slot)
{
    const QStringList source = SourceOf(slot);
    if (!slot.list) {
        const QString translation = LangTranslate(source.value(0), false);
        // Nothing is remembered without a translation: the caption stays as it is and the next run
        // looks it up again.
        if (IsBlank(translation))
            return;
        slot.set(0, translation);
        Remember(slot, source, QStringList{translation});
        return;
    }
    const QString joined = LangJoinItems(source, slot.join);
    // "0:" is what a single button without a caption joins to, so there is no text to look up.
    if (IsBlank(joined) || (slot.join == TLangJoin::Buttons && joined == QStringLiteral("0:")))
        return;
    const QString translation = LangTranslate(joined, false);
    if (IsBlank(translation) || translation == joined)
        return;
    const QStringList pieces = LangSplitItems(translation);
    QStringList shown = source;
    // Pieces and items are paired by position up to the shorter of the two: items A, B, C with the
    // translation "X,Y" become X, Y, C, and surplus pieces are ignored.
    for (int i = 0; i < pieces.size() && i < shown.size(); ++i) {
        shown[i] = slot.join == TLangJoin::Buttons ? WithoutButtonIndex(pieces[i]) : pieces[i];
        slot.set(i, shown[i]);
    }
    // Items beyond the translated pieces keep their source text.
    for (int i = pieces.size(); i < shown.size(); ++i)
        if (slot.current.value(i) != shown[i])
            slot.set(i, shown[i]);
    Remember(slot, source, shown);
}

void ClearHint(QObject* o)
{
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (!w->toolTip().isEmpty())
            w->setToolTip(QString());
    } else if (auto* action = qobject_cast<QAction*>(o)) {
        // Set without a test, because an action without a tooltip of its own reports its text as
        // one and so would rarely look empty.
        action->setToolTip(QString());
    }
}

} // namespace

void LangTranslateForm(QObject* form)
{
    if (!form || !Program().TranslateOn)
        return;
    WriteSqlLog(QStringLiteral("Translate Start  "));
    Walk(form, [](QObject* o) {
        // The slots are complete before the first text is set, so each slot's current texts are
        // those from before this object's translation.
        for (const TLangSlot& slot : SlotsOf(o))
            TranslateSlot(slot);
        ClearHint(o);
    });
    WriteSqlLog(QStringLiteral("Translate End  "));

    auto* dialog = qobject_cast<QWidget*>(form);
    if (dialog && form->inherits("TFSimple") && !IsBlank(dialog->windowTitle())) {
        // Used only for SourceOf and Remember, so it has no setter. Unlike TranslateSlot,
        // TranslateText falls back to the source, so the title is set and remembered even when the
        // dictionary has nothing for it.
        TLangSlot title;
        title.owner = dialog;
        title.id = QStringLiteral("windowTitle");
        title.current = QStringList{dialog->windowTitle()};
        const QStringList source = SourceOf(title);
        const QString translated = TranslateText(source.value(0), 0);
        dialog->setWindowTitle(translated);
        Remember(title, source, QStringList{translated});
    }
}

void LangCollectFormTexts(QObject* form)
{
    const QString code = Program().LangCode;
    // Checked before the form, so a missing language is reported even when the form is null.
    if (code.trimmed().isEmpty() || code.compare(QStringLiteral("TR"), Qt::CaseInsensitive) == 0)
        AbortWithMessage(QStringLiteral("Lütfen Önce Bir Dil Seçiniz."));
    if (!form)
        return;
    // Comes after both checks, so a call that ends early leaves no wait form open.
    ShowWaitForm(form->objectName() + QStringLiteral(" is translated now..."));
    Walk(form, [](QObject* o) {
        for (const TLangSlot& slot : SlotsOf(o)) {
            const QStringList source = SourceOf(slot);
            // The same text that TranslateSlot looks up, so the new entry is the one a later
            // translation finds.
            const QString text = slot.list ? LangJoinItems(source, slot.join) : source.value(0);
            // Captions keep the default join Delimited, so this skips only button lists and not a
            // caption that happens to read "0:".
            if (slot.join == TLangJoin::Buttons && text == QStringLiteral("0:"))
                continue;
            LangAddEntry(text, 0, QString());
        }
    });
}

#pragma once
// The translation entry points every form and message uses. The system's texts are
// Turkish; while the interface language is another one (Program().TranslateOn), texts
// are looked up in the language dictionary (LangDict.h): type 0 labels (captions, item
// lists), type 1 messages. With the language "tr" nothing is looked up and every text
// stays as it is.
#include "LangDict.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QObject;

// LangTranslate of the text (type 1 = message); an empty or blank result gives the
// text itself, so a non-empty text never comes back empty.
QString TranslateText(const QString& text, int type = 0);
// TranslateText of the format, then Format with the arguments (inserted once, so a
// "%" inside an argument is shown unchanged).
QString TranslateFormat(const QString& format, const QVariantList& args, int type = 0);

// --- Item lists -----------------------------------------------------------------------
// The items of a list control are translated as one dictionary entry: the items joined
// with ",". The joined text is the entry's Turkish text, so existing rows depend on the
// join rule.
enum class TLangJoin {
    // Lists kept as plain string lists (radio group items, combo box items, tab control
    // tabs): an item holding a blank (any character up to a space), a "," or a double
    // quote is put in double quotes, inner double quotes doubled.
    Delimited,
    // Item collections (check-group and radio-group captions, image-combo descriptions,
    // bands): joined as they are.
    Plain,
    // Editor button captions: "0:Caption,1:Caption". The translated pieces lose their
    // "n:" prefix.
    Buttons,
};
QString LangJoinItems(const QStringList& items, TLangJoin join);
// A translation split again at ",": double-quoted pieces may hold "," (a doubled quote
// stands for one); blanks around a piece are dropped, blanks inside it are kept.
QStringList LangSplitItems(const QString& text);

// A control whose items are translated as one list (a radio group, a check group, an
// image combo, an editor with buttons). The walk over a form does not descend into it:
// it answers for all its texts. Its caption, if it has one as a QGroupBox, QLabel or
// button, is translated as well.
class ILangItemList {
public:
    virtual ~ILangItemList() = default;
    virtual TLangJoin LangJoin() const = 0;
    virtual QStringList LangItems() const = 0;
    virtual void SetLangItem(int index, const QString& text) = 0;
};

// --- Forms --------------------------------------------------------------------------------
// Translates the visible texts of a form (or data module) in place; nothing happens
// while translation is off. Walked in creation order, recursively: the texts of labels,
// buttons (a tool button showing an action through the action), group box titles,
// actions and menus, the tabs of a tab widget (one entry each), the tabs of a lone tab
// bar and the items of a combo box with its own items (one list entry each, the current
// index kept), the column captions of table and tree views, and ILangItemList controls.
// Tooltips are cleared. A TFSimple dialog's own caption is translated too. Skipped:
// editors' contents (a line edit's text is data), objects carrying the dynamic property
// "noTranslate" = true, and other dialogs (they translate themselves when shown).
//
// Each translated text remembers its Turkish source on its object, so a form shown
// again is translated from its sources instead of looking up its own translations; a
// text the program changed in between counts as a new source.
void LangTranslateForm(QObject* form);

// For the dictionary editor: adds every Turkish text the walk of LangTranslateForm
// would translate (the sources, also of an already translated form) as an empty label
// entry. Without a chosen language the error box "Lütfen Önce Bir Dil Seçiniz." ends
// the operation. Shows the wait form with "<name> is translated now..."; the caller
// closes it.
void LangCollectFormTexts(QObject* form);

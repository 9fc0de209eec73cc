// The design page as assistive technology sees it: a child per band and per object of
// the page shown, named as the page names them ("Ana Veri: MasterData1 (frDB)",
// "Metin: Memo3"), where they lie on the screen and whether they are selected. A reader
// of the screen finds a band or an object by its name, and a test drives the page by
// the same means as a person does.
#include "FrxDesignCanvas.h"
#include "FrxDesignDocument.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

// Looks the class up in a table built on the first call; a class not listed there, TfrxChartView
// for one, is announced with the general word "Nesne".
QString ObjectKindCaption(const TFrxObject* obj)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("TfrxMemoView"), QStringLiteral("Metin")},       {QStringLiteral("TfrxDMPMemoView"), QStringLiteral("Metin")},
        {QStringLiteral("TfrxPictureView"), QStringLiteral("Resim")},    {QStringLiteral("TfrxLineView"), QStringLiteral("Çizgi")},
        {QStringLiteral("TfrxDMPLineView"), QStringLiteral("Çizgi")},    {QStringLiteral("TfrxShapeView"), QStringLiteral("Şekil")},
        {QStringLiteral("TfrxDMPShapeView"), QStringLiteral("Şekil")},   {QStringLiteral("TfrxBarCodeView"), QStringLiteral("Barkod")},
        {QStringLiteral("TfrxBarcode2DView"), QStringLiteral("Barkod")}, {QStringLiteral("TfrxSubreport"), QStringLiteral("Alt Rapor")},
        {QStringLiteral("TfrxTableObject"), QStringLiteral("Tablo")},    {QStringLiteral("TfrxCheckBoxView"), QStringLiteral("Onay Kutusu")},
    };
    return kinds.value(obj->ClassName(), QStringLiteral("Nesne"));
}

// One band or object for the screen reader. It keeps the name and looks the object up in the
// document on each call, because undo and reload read the layout anew and objects can be deleted;
// a name that no longer resolves makes the item invalid instead of leaving a stale pointer. The
// QPointer covers a canvas destroyed first.
class TItemAccessible : public QAccessibleInterface {
public:
    TItemAccessible(TFrxDesignCanvas* canvas, const QString& name) : m_canvas(canvas), m_name(name) {}

    TFrxObject* Object() const { return m_canvas ? m_canvas->Document()->Object(m_name) : nullptr; }
    bool isValid() const override { return Object() != nullptr; }
    // With no QObject behind it, an item can only be reached through the id that
    // TCanvasAccessible::Item registers for it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_canvas.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the name is answered; a description, value or help text comes back empty, as does the
    // name of an object that is gone.
    QString text(QAccessible::Text t) const override
    {
        TFrxObject* obj = Object();
        if (!obj || t != QAccessible::Name)
            return QString();
        if (auto* band = dynamic_cast<TFrxBand*>(obj))
            return TFrxDesignCanvas::BandCaption(band);
        return ObjectKindCaption(obj) + QStringLiteral(": ") + obj->Name();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        TFrxObject* obj = Object();
        if (!obj)
            return QRect();
        // BandRect and ObjectRect give canvas coordinates while accessibility wants screen ones,
        // so the corner is mapped to global and the size is kept.
        const QRectF r = obj->IsBand() ? m_canvas->BandRect(static_cast<TFrxBand*>(obj)) : m_canvas->ObjectRect(obj);
        return QRect(m_canvas->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
    }
    QAccessible::Role role() const override
    {
        const TFrxObject* obj = Object();
        return obj && obj->IsBand() ? QAccessible::Section : QAccessible::Graphic;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        // The selection is a list of names, so the item compares its own name and needs no object
        // for it.
        s.selected = m_canvas && m_canvas->Document()->Selection().contains(m_name);
        s.invisible = !isValid();
        return s;
    }

private:
    QPointer<TFrxDesignCanvas> m_canvas;
    QString m_name;
};

// The canvas with its items as children. The child list is worked out from the document on each
// call, so it cannot lag behind an edit; only the item interfaces are cached, by name, so that
// repeated queries get the same interface.
class TCanvasAccessible : public QAccessibleWidget {
public:
    explicit TCanvasAccessible(TFrxDesignCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}
    ~TCanvasAccessible() override
    {
        // Items were registered with Qt, so they are deleted through their ids, which takes them
        // out of Qt's registry as well.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(Names().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QStringList names = Names();
        if (index < 0 || index >= names.size())
            return nullptr;
        return Item(names[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QStringList names = Names();
        // Looks only among items already handed out and creates none; an interface that did not
        // come from here gives -1.
        for (int i = 0; i < names.size(); ++i)
            if (m_items.contains(names[i]) && QAccessible::accessibleInterface(m_items.value(names[i])) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Objects lie over their band: the last (topmost) that holds the point.
        const QStringList names = Names();
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            QAccessibleInterface* item = Item(*it);
            if (item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }

private:
    TFrxDesignCanvas* Canvas() const { return static_cast<TFrxDesignCanvas*>(widget()); }
    // The bands of the page shown, each followed by its objects.
    QStringList Names() const
    {
        QStringList names;
        TFrxDesignDocument* doc = Canvas()->Document();
        for (TFrxBand* band : doc->Bands(Canvas()->CurrentPage())) {
            names << band->Name();
            // Goes one level deep: a table is listed, its rows and cells are not. With no current
            // page, Bands returns an empty list and the canvas has no children.
            for (const auto& child : band->Children())
                if (child->IsView() || child->ClassName() == QLatin1String("TfrxTableObject"))
                    names << child->Name();
        }
        return names;
    }
    QAccessibleInterface* Item(const QString& name) const
    {
        // A known name gets its registered interface back. After a rename the new name gets a new
        // item, and the old one stays registered, invalid, until the canvas interface is
        // destroyed.
        if (auto it = m_items.constFind(name); it != m_items.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* item = new TItemAccessible(Canvas(), name);
        m_items.insert(name, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    // Mutable because child() and childAt() are const in Qt's interface yet create items on
    // demand.
    mutable QHash<QString, QAccessible::Id> m_items;
};

// Returning null for other classes leaves them to Qt's remaining factories. The isWidgetType check
// comes before the cast to the canvas type.
QAccessibleInterface* CanvasAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TFrxDesignCanvas") && object && object->isWidgetType())
        return new TCanvasAccessible(static_cast<TFrxDesignCanvas*>(object));
    return nullptr;
}

} // namespace

void TFrxDesignCanvas::InstallAccessibility()
{
    // The static initializer runs once per process, so the factory is installed a single time
    // however many canvases call this.
    static const bool installed = [] {
        QAccessible::installFactory(CanvasAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void TFrxDesignCanvas::TellChildrenChanged()
{
    // Without an assistive client there is nobody to tell, so the event is not built.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent e(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&e);
}

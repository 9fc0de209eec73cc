#include "FrxObjects.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace {

const QHash<QString, QColor>& NamedColors()
{
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("clblack"), QColor(0, 0, 0)},        {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clgreen"), QColor(0, 128, 0)},      {QStringLiteral("clolive"), QColor(128, 128, 0)},
        {QStringLiteral("clnavy"), QColor(0, 0, 128)},       {QStringLiteral("clpurple"), QColor(128, 0, 128)},
        {QStringLiteral("clteal"), QColor(0, 128, 128)},     {QStringLiteral("clgray"), QColor(128, 128, 128)},
        {QStringLiteral("clsilver"), QColor(192, 192, 192)}, {QStringLiteral("clred"), QColor(255, 0, 0)},
        {QStringLiteral("cllime"), QColor(0, 255, 0)},       {QStringLiteral("clyellow"), QColor(255, 255, 0)},
        {QStringLiteral("clblue"), QColor(0, 0, 255)},       {QStringLiteral("clfuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("claqua"), QColor(0, 255, 255)},     {QStringLiteral("clwhite"), QColor(255, 255, 255)},
        {QStringLiteral("clwindow"), QColor(255, 255, 255)}, {QStringLiteral("clwindowtext"), QColor(0, 0, 0)},
        {QStringLiteral("clbtnface"), QColor(240, 240, 240)},
    };
    return colors;
}

// Windows system colours (0x80000000 + index) that layouts use.
QColor SystemColor(quint32 value)
{
    switch (value & 0xFF) {
    case 5: return QColor(255, 255, 255);   // window
    case 15: return QColor(240, 240, 240);  // button face
    default: return QColor(0, 0, 0);
    }
}

// FastReport's page sizes in millimetres by the Windows paper number, for layouts
// that give only the number.
bool PaperSizeMm(int paperSize, double& w, double& h)
{
    switch (paperSize) {
    case 8: w = 297; h = 420; return true;   // A3
    case 9: w = 210; h = 297; return true;   // A4
    case 11: w = 148; h = 210; return true;  // A5
    case 1: w = 215.9; h = 279.4; return true;  // letter
    default: return false;
    }
}

constexpr qsizetype kMaxInflated = qsizetype(256) << 20;

bool IsCompressed(const QByteArray& b)
{
    if (b.size() < 2)
        return false;
    const auto b0 = quint8(b[0]), b1 = quint8(b[1]);
    if (b0 == 0x1F && b1 == 0x8B)
        return true;  // gzip
    return (b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && ((b0 << 8) | b1) % 31 == 0;  // zlib
}

std::unique_ptr<TFrxObject> ReadElement(QXmlStreamReader& xml)
{
    auto obj = TFrxObject::Create(xml.name().toString());
    for (const QXmlStreamAttribute& a : xml.attributes())
        obj->SetProp(a.qualifiedName().toString(), a.value().toString());
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            obj->AddChild(ReadElement(xml));
        else if (token == QXmlStreamReader::EndElement)
            break;
        else if (token == QXmlStreamReader::Characters && !xml.isWhitespace())
            text += xml.text();
    }
    obj->SetInnerText(text);
    return obj;
}

void WriteElement(QXmlStreamWriter& xml, const TFrxObject& obj)
{
    xml.writeStartElement(obj.ClassName());
    for (const auto& [name, value] : obj.Props())
        xml.writeAttribute(name, value);
    if (!obj.InnerText().isEmpty())
        xml.writeCharacters(obj.InnerText());
    for (const auto& child : obj.Children())
        WriteElement(xml, *child);
    xml.writeEndElement();
}

} // namespace

QColor FrxColorFromValue(const QString& value, const QColor& fallback)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return fallback;
    if (v.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0)
        return QColor();
    if (auto it = NamedColors().constFind(v.toLower()); it != NamedColors().constEnd())
        return *it;
    bool ok = false;
    qint64 n = v.startsWith(QLatin1Char('$')) ? v.mid(1).toLongLong(&ok, 16) : v.toLongLong(&ok);
    if (!ok)
        return fallback;
    if (n == FrxColorNone)
        return QColor();
    const auto u = quint32(n);
    if (u & 0x80000000u)
        return SystemColor(u);
    return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

QString FrxColorToValue(const QColor& color)
{
    if (!color.isValid())
        return QString::number(FrxColorNone);
    return QString::number(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QByteArray FrxInflate(const QByteArray& data)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK)  // +32: gzip or zlib header, detected
        throw EFrxError(QStringLiteral("zlib başlatılamadı"));
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw EFrxError(QStringLiteral("Sıkıştırılmış rapor düzeni bozuk (zlib hatası %1).").arg(rc));
        }
        out.append(buf, qsizetype(sizeof buf - zs.avail_out));
        // Layouts come from outside (files, a download): a stream that inflates past
        // any real layout is refused rather than filling the memory.
        if (out.size() > kMaxInflated) {
            inflateEnd(&zs);
            throw EFrxError(QStringLiteral("Sıkıştırılmış rapor düzeni açılınca %1 MiB'tan büyük; kabul edilmedi.")
                                .arg(kMaxInflated >> 20));
        }
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw EFrxError(QStringLiteral("Sıkıştırılmış rapor düzeni eksik."));
        }
    }
    inflateEnd(&zs);
    return out;
}

QByteArray FrxGzip(const QByteArray& data)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EFrxError(QStringLiteral("zlib başlatılamadı"));
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size())) + 32), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EFrxError(QStringLiteral("Rapor düzeni sıkıştırılamadı (zlib hatası %1).").arg(rc));
    out.truncate(qsizetype(zs.total_out));
    return out;
}

// ---------------------------------------------------------------------------------

TFrxObject::TFrxObject(const QString& className) : m_className(className) {}
TFrxObject::~TFrxObject() = default;

bool TFrxObject::HasProp(const QString& name) const
{
    for (const auto& p : m_props)
        if (p.first == name)
            return true;
    return false;
}

QString TFrxObject::Prop(const QString& name, const QString& defaultValue) const
{
    for (const auto& p : m_props)
        if (p.first == name)
            return p.second;
    return defaultValue;
}

const TFrxObject::TGeometry& TFrxObject::Geometry() const
{
    if (!m_geometryKnown) {
        m_geometry.Left = NumProp(QStringLiteral("Left"));
        m_geometry.Top = NumProp(QStringLiteral("Top"));
        m_geometry.Width = NumProp(QStringLiteral("Width"));
        m_geometry.Height = NumProp(QStringLiteral("Height"));
        m_geometry.Visible = BoolProp(QStringLiteral("Visible"), true);
        m_geometry.Name = Prop(QStringLiteral("Name"));
        m_geometry.HasEvents = false;
        for (const auto& p : m_props)
            if (p.first.startsWith(QLatin1String("On")) && !p.second.isEmpty())
                m_geometry.HasEvents = true;
        m_geometryKnown = true;
    }
    return m_geometry;
}

void TFrxObject::SetProp(const QString& name, const QString& value)
{
    m_geometryKnown = false;
    ++m_revision;
    for (auto& p : m_props)
        if (p.first == name) {
            p.second = value;
            return;
        }
    m_props.append({name, value});
}

void TFrxObject::RemoveProp(const QString& name)
{
    m_geometryKnown = false;
    ++m_revision;
    m_props.removeIf([&](const QPair<QString, QString>& p) { return p.first == name; });
}

double TFrxObject::NumProp(const QString& name, double defaultValue) const
{
    const QString v = Prop(name);
    if (v.isEmpty())
        return defaultValue;
    bool ok = false;
    const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : defaultValue;
}

bool TFrxObject::BoolProp(const QString& name, bool defaultValue) const
{
    const QString v = Prop(name);
    if (v.isEmpty())
        return defaultValue;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

void TFrxObject::SetNumProp(const QString& name, double value)
{
    SetProp(name, QString::number(value, 'g', 15));
}

void TFrxObject::SetBoolProp(const QString& name, bool value)
{
    SetProp(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

TFrxObject* TFrxObject::AddChild(std::unique_ptr<TFrxObject> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

std::unique_ptr<TFrxObject> TFrxObject::TakeChild(TFrxObject* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child) {
            std::unique_ptr<TFrxObject> taken = std::move(*it);
            m_children.erase(it);
            taken->m_parent = nullptr;
            return taken;
        }
    return nullptr;
}

TFrxObject* TFrxObject::ChildOfClass(const QString& className) const
{
    for (const auto& c : m_children)
        if (c->m_className == className)
            return c.get();
    return nullptr;
}

TFrxObject* TFrxObject::FindObject(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    if (m_className.startsWith(QLatin1String("Tfrx")) && Name().compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto& c : m_children)
        if (TFrxObject* found = c->FindObject(name))
            return found;
    return nullptr;
}

QList<TFrxObject*> TFrxObject::AllObjects() const
{
    QList<TFrxObject*> out;
    for (const auto& c : m_children) {
        out.append(c.get());
        out.append(c->AllObjects());
    }
    return out;
}

bool TFrxObject::IsBand() const
{
    return dynamic_cast<const TFrxBand*>(this) != nullptr;
}

bool TFrxObject::IsPage() const
{
    return dynamic_cast<const TFrxPage*>(this) != nullptr;
}

bool TFrxObject::IsView() const
{
    return dynamic_cast<const TFrxView*>(this) != nullptr;
}

std::unique_ptr<TFrxObject> TFrxObject::Create(const QString& className)
{
    static const QStringList bandClasses = {
        QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxReportSummary"), QStringLiteral("TfrxPageHeader"),
        QStringLiteral("TfrxPageFooter"),  QStringLiteral("TfrxHeader"),        QStringLiteral("TfrxFooter"),
        QStringLiteral("TfrxMasterData"),  QStringLiteral("TfrxDetailData"),    QStringLiteral("TfrxSubdetailData"),
        QStringLiteral("TfrxGroupHeader"), QStringLiteral("TfrxGroupFooter"),   QStringLiteral("TfrxChild"),
        QStringLiteral("TfrxColumnHeader"), QStringLiteral("TfrxColumnFooter"), QStringLiteral("TfrxOverlay"),
    };
    if (className == QLatin1String("TfrxReportPage") || className == QLatin1String("TfrxDMPPage"))
        return std::make_unique<TFrxPage>(className);
    if (bandClasses.contains(className))
        return std::make_unique<TFrxBand>(className);
    if (className == QLatin1String("TfrxMemoView") || className == QLatin1String("TfrxDMPMemoView")
        || className == QLatin1String("TfrxSysMemoView") || className == QLatin1String("TfrxTableCell"))
        return std::make_unique<TFrxMemoView>(className);
    if (className == QLatin1String("TfrxPictureView"))
        return std::make_unique<TFrxPictureView>(className);
    if (className == QLatin1String("TfrxLineView") || className == QLatin1String("TfrxDMPLineView"))
        return std::make_unique<TFrxLineView>(className);
    if (className.startsWith(QLatin1String("Tfrx")) && className.endsWith(QLatin1String("View")))
        return std::make_unique<TFrxView>(className);
    return std::make_unique<TFrxObject>(className);
}

// ---------------------------------------------------------------------------------

double TFrxPage::PaperWidthMm() const
{
    double w = 210, h = 297;
    PaperSizeMm(int(NumProp(QStringLiteral("PaperSize"), 9)), w, h);
    if (!HasProp(QStringLiteral("PaperWidth")) && Landscape())
        std::swap(w, h);
    return NumProp(QStringLiteral("PaperWidth"), w);
}

double TFrxPage::PaperHeightMm() const
{
    double w = 210, h = 297;
    PaperSizeMm(int(NumProp(QStringLiteral("PaperSize"), 9)), w, h);
    if (!HasProp(QStringLiteral("PaperHeight")) && Landscape())
        std::swap(w, h);
    return NumProp(QStringLiteral("PaperHeight"), h);
}

bool TFrxPage::Landscape() const
{
    return Prop(QStringLiteral("Orientation")) == QLatin1String("poLandscape");
}

void TFrxPage::SetLandscape(bool landscape)
{
    if (landscape == Landscape())
        return;
    const double w = PaperWidthMm(), h = PaperHeightMm();
    SetProp(QStringLiteral("Orientation"), landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
    SetNumProp(QStringLiteral("PaperWidth"), h);
    SetNumProp(QStringLiteral("PaperHeight"), w);
}

TFrxBand::TKind TFrxBand::Kind() const
{
    static const QHash<QString, TKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), ReportTitle},   {QStringLiteral("TfrxReportSummary"), ReportSummary},
        {QStringLiteral("TfrxPageHeader"), PageHeader},     {QStringLiteral("TfrxPageFooter"), PageFooter},
        {QStringLiteral("TfrxHeader"), Header},             {QStringLiteral("TfrxFooter"), Footer},
        {QStringLiteral("TfrxMasterData"), MasterData},     {QStringLiteral("TfrxDetailData"), DetailData},
        {QStringLiteral("TfrxSubdetailData"), SubdetailData}, {QStringLiteral("TfrxGroupHeader"), GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), GroupFooter},   {QStringLiteral("TfrxChild"), Child},
        {QStringLiteral("TfrxColumnHeader"), ColumnHeader}, {QStringLiteral("TfrxColumnFooter"), ColumnFooter},
        {QStringLiteral("TfrxOverlay"), Overlay},
    };
    return kinds.value(ClassName(), Unknown);
}

bool TFrxBand::IsDataBand() const
{
    const TKind k = Kind();
    return k == MasterData || k == DetailData || k == SubdetailData;
}

QString TFrxBand::DataSetName() const
{
    const QString n = Prop(QStringLiteral("DataSetName"));
    return n.isEmpty() ? Prop(QStringLiteral("DataSet")) : n;
}

QString TFrxMemoView::Text() const
{
    // Read for every row the memo prints: looked up again only after a change.
    if (m_textRevision == PropsRevision())
        return m_text;
    static const QString names[] = {QStringLiteral("Text"), QStringLiteral("Memo.UTF8W"), QStringLiteral("Memo.UTF8"),
                                    QStringLiteral("Memo.Text"), QStringLiteral("Lines.Text")};
    m_text.clear();
    for (const QString& name : names)
        if (HasProp(name)) {
            m_text = Prop(name);
            break;
        }
    m_textRevision = PropsRevision();
    return m_text;
}

void TFrxMemoView::SetText(const QString& text)
{
    for (const char* name : {"Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Lines.Text"})
        RemoveProp(QLatin1String(name));
    SetProp(QStringLiteral("Text"), text);
}

// A picture is kept as "Picture.PropData": hex of the graphic's class name (one length
// byte and the name) and the image file bytes, some classes putting a 4-byte size first.
QImage TFrxPictureView::Picture() const
{
    const QByteArray data = QByteArray::fromHex(Prop(QStringLiteral("Picture.PropData")).toLatin1());
    if (data.isEmpty())
        return QImage();
    const int nameLen = quint8(data[0]);
    const QByteArray body = data.mid(1 + nameLen);
    QImage img;
    if (img.loadFromData(body) || (body.size() > 4 && img.loadFromData(body.mid(4))) || img.loadFromData(data))
        return img;
    return QImage();
}

void TFrxPictureView::SetPicture(const QImage& image)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    const QByteArray cls("TPngImage");
    QByteArray data;
    data.append(char(cls.size()));
    data.append(cls);
    data.append(png);
    SetProp(QStringLiteral("Picture.PropData"), QString::fromLatin1(data.toHex().toUpper()));
}

void TFrxPictureView::LoadFromFile(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        throw EFrxError(QStringLiteral("%1 resmi okunamadı.").arg(path));
    SetPicture(img);
}

// ---------------------------------------------------------------------------------

namespace {
std::function<void(const QByteArray&)>& LoadObserver()
{
    static std::function<void(const QByteArray&)> observer;
    return observer;
}
} // namespace

TFrxLayout::TFrxLayout()
{
    Clear();
}

TFrxLayout::~TFrxLayout() = default;

void TFrxLayout::Clear()
{
    m_root = std::make_unique<TFrxObject>(QStringLiteral("TfrxReport"));
    m_root->SetProp(QStringLiteral("Version"), QStringLiteral("6.0"));
    auto data = TFrxObject::Create(QStringLiteral("TfrxDataPage"));
    data->SetProp(QStringLiteral("Name"), QStringLiteral("Data"));
    m_root->AddChild(std::move(data));
    auto page = TFrxObject::Create(QStringLiteral("TfrxReportPage"));
    page->SetProp(QStringLiteral("Name"), QStringLiteral("Page1"));
    m_root->AddChild(std::move(page));
}

void TFrxLayout::Load(const QByteArray& input)
{
    QByteArray bytes = input;
    if (IsCompressed(bytes))
        bytes = FrxInflate(bytes);
    // Only the XML form is read: a layout saved with the encryption add-in starts
    // with its own mark and cannot be read without the key it was saved with.
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && QChar::isSpace(uchar(bytes[i])))
        ++i;
    if (bytes.mid(i, 3) == "rif")
        throw EFrxError(QStringLiteral("Rapor düzeni şifreli; şifreli düzenler açılamaz. "
                                       "Düzeni şifrelemeden yeniden kaydedin."));
    if (i >= bytes.size() || bytes[i] != '<')
        throw EFrxError(QStringLiteral("Bu bir rapor düzeni değil: düzen düz ya da sıkıştırılmış XML olur "
                                       "(şifreli ya da ikili bir düzen açılamaz)."));
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement())
        throw EFrxError(QStringLiteral("Rapor düzeni geçerli bir XML değil: %1").arg(xml.errorString()));
    if (xml.name() != QLatin1String("TfrxReport"))
        throw EFrxError(QStringLiteral("Rapor düzeninde TfrxReport öğesi yok (bulunan: %1).").arg(xml.name().toString()));
    std::unique_ptr<TFrxObject> root = ReadElement(xml);
    if (xml.hasError())
        throw EFrxError(QStringLiteral("Rapor düzeni geçerli bir XML değil (satır %1): %2")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    m_root = std::move(root);
    if (LoadObserver())
        LoadObserver()(bytes);
}

void TFrxLayout::SetLoadObserver(std::function<void(const QByteArray&)> observer)
{
    LoadObserver() = std::move(observer);
}

QByteArray TFrxLayout::Save(bool compressed) const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    WriteElement(xml, *m_root);
    xml.writeEndDocument();
    return compressed ? FrxGzip(out) : out;
}

QList<TFrxPage*> TFrxLayout::Pages() const
{
    QList<TFrxPage*> pages;
    for (const auto& c : m_root->Children())
        if (auto* p = dynamic_cast<TFrxPage*>(c.get()))
            pages.append(p);
    return pages;
}

TFrxObject* TFrxLayout::FindObject(const QString& name) const
{
    return m_root->FindObject(name);
}

bool TFrxLayout::RemoveObject(const QString& name)
{
    TFrxObject* obj = FindObject(name);
    if (!obj || obj == m_root.get() || !obj->Parent())
        return false;
    obj->Parent()->TakeChild(obj);
    return true;
}

QList<QPair<QString, QString>> TFrxLayout::Variables() const
{
    QList<QPair<QString, QString>> vars;
    if (TFrxObject* list = m_root->ChildOfClass(QStringLiteral("Variables")))
        for (const auto& item : list->Children()) {
            const QString name = item->Prop(QStringLiteral("Name"));
            if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
                vars.append({name, item->Prop(QStringLiteral("Value"))});
        }
    return vars;
}

QString TFrxLayout::ScriptText() const
{
    return m_root->Prop(QStringLiteral("ScriptText.Text"));
}

void TFrxLayout::SetScriptText(const QString& text)
{
    m_root->SetProp(QStringLiteral("ScriptText.Text"), text);
}

QString TFrxLayout::PrinterName() const
{
    return m_root->Prop(QStringLiteral("PrintOptions.Printer"), QStringLiteral("Default"));
}

void TFrxLayout::SetPrinterName(const QString& name)
{
    m_root->SetProp(QStringLiteral("PrintOptions.Printer"), name);
}

int TFrxLayout::Copies() const
{
    return qMax(1, int(m_root->NumProp(QStringLiteral("PrintOptions.Copies"), 1)));
}

TFrxObject* TFrxLayout::Style(const QString& name) const
{
    if (TFrxObject* styles = m_root->ChildOfClass(QStringLiteral("Styles")))
        for (const auto& item : styles->Children())
            if (item->Prop(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0)
                return item.get();
    return nullptr;
}

"""A report's ".fr3" preview and everything it sends out, as a person uses it: in the
reporting tool "Rapor Düzenle" on "Ürün Listesi" and, in its design window,
"FastReport Olarak Göster" open the preview of the layout built from the report's
grid. There the person pages and zooms ("Büyüt", "Küçült", "Tam Sayfa", "Sayfa
Genişliği"), finds a product, exports the report in every format the "Dışa Aktar"
menu offers (each through its options window and the file chooser; each file read
back by a reader of its own), prints it to a queue of a private printer server and
mails it through the loopback mail server the journey runs, whose settings the
company's settings hold. Every window met fits the screen and shows no English word."""
import email
import io
import os
import shutil
import socket
import sqlite3
import subprocess
import tempfile
import time

import pyatspi

import journey as j

START = time.monotonic()

# The products of the demo company the report lists, with Turkish letters.
PRODUCTS = ("Köfte", "Mercimek Çorbası")


class MailServer:
    """An SMTP server on 127.0.0.1 that keeps every message it receives."""

    def __init__(self):
        from aiosmtpd.controller import Controller
        self.messages = []
        keep = self.messages

        class Keep:
            async def handle_DATA(self, server, session, envelope):  # noqa: N802 - aiosmtpd's name
                keep.append((list(envelope.rcpt_tos), envelope.content))
                return "250 OK"

        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.port = s.getsockname()[1]
        s.close()
        self.controller = Controller(Keep(), hostname="127.0.0.1", port=self.port)
        self.controller.start()

    def stop(self):
        self.controller.stop()


def set_mail_settings(folder, port):
    """The company's mail settings (its CONFIG table) name the journey's server."""
    db = sqlite3.connect(os.path.join(folder, "DB", "ZENKORA.db"))
    db.create_collation("TRCI", lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
    for key, value in (("Mail Server Host", "127.0.0.1"), ("Mail Server Port", str(port)),
                       ("Mail Server UserName", ""), ("Mail Server Password", ""),
                       ("Standart GÖnderen Email Adresi", "rapor@ornek.com.tr"), ("Standart GÖnderen Adı", "Rapor")):
        db.execute("DELETE FROM CONFIG WHERE PROGNAME='ZEZA' AND SECTIONSTR='MailServer' AND KEYNAME=?", (key,))
        db.execute("INSERT INTO CONFIG (PROGNAME, SECTIONSTR, KEYNAME, VALUESTR) VALUES ('ZEZA', 'MailServer', ?, ?)",
                   (key, value))
    db.commit()
    db.close()


# --- Reading the files back ---------------------------------------------------------

def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, timeout=j.LIMIT).stdout.decode("utf-8")


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, timeout=j.LIMIT).stdout.decode("utf-8")
    return int([line.split()[-1] for line in info.splitlines() if line.startswith("Pages:")][0])


def office_text(path, work):
    """LibreOffice's own reading of a document or a spreadsheet, as text."""
    out = os.path.join(work, "lo")
    spreadsheet = path.endswith(".xml")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "lo-profile"), "--headless",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76" if spreadsheet else "txt:Text",
                    "--outdir", out, path], capture_output=True, timeout=4 * j.LIMIT)
    result = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + (".csv" if spreadsheet else ".txt"))
    with open(result, encoding="utf-8-sig") as f:
        return f.read()


def read_back(kind, files, work):
    """The texts a reader of its own finds in an exported file."""
    path = files[0]
    if kind == "pdf":
        return pdf_text(path)
    if kind == "xlsx":
        import openpyxl
        ws = openpyxl.load_workbook(path).active
        return "\n".join(str(c.value) for row in ws.iter_rows() for c in row if c.value is not None)
    if kind in ("ods", "odt"):
        from odf import teletype
        from odf.opendocument import load
        from odf.text import P
        return "\n".join(teletype.extractText(p) for p in load(path).getElementsByType(P))
    if kind in ("rtf", "xml"):
        return office_text(path, work)
    if kind == "html":
        from html.parser import HTMLParser

        class Texts(HTMLParser):
            def __init__(self):
                super().__init__()
                self.texts = []

            def handle_data(self, data):
                self.texts.append(data)
        parser = Texts()
        with open(path, encoding="utf-8") as f:
            parser.feed(f.read())
        return "\n".join(parser.texts)
    if kind == "csv":
        import csv
        with open(path, encoding="utf-8-sig", newline="") as f:
            return "\n".join(";".join(row) for row in csv.reader(f, delimiter=";"))
    if kind == "txt":
        with open(path, encoding="utf-8") as f:
            return f.read()
    if kind == "dbf":
        import dbfread
        return "\n".join(str(v) for rec in dbfread.DBF(path) for v in rec.values())
    # Pictures: one per page, each a page of paper at the resolution chosen.
    from PIL import Image
    sizes = []
    for p in files:
        with Image.open(p) as im:
            im.load()
            sizes.append(im.size)
    return sizes


# --- The journey ------------------------------------------------------------------------

# The "Dışa Aktar" menu, in its order.
FORMATS = ("PDF dosyası", "Excel tablosu (XLSX)", "XML tablosu (Excel 2003)", "OpenDocument tablosu (ODS)",
           "OpenDocument metni (ODT)", "Zengin metin (RTF)", "Web sayfası (HTML)", "CSV dosyası (; ile ayrılmış)",
           "Düz metin", "dBASE tablosu (DBF)", "PNG resmi", "JPEG resmi", "BMP resmi", "TIFF resmi", "GIF resmi")


def by_menu(p, open_menu, position, title):
    """Opens a popup menu, takes its item at position (1 the first) with the keys and
    waits for the window titled title it opens; a menu that was not open yet when the
    keys came (a loaded machine) is opened again. The program's popup menus are not in
    the accessibility tree, so they are used as a person with a keyboard would."""
    for attempt in range(5):
        open_menu()
        time.sleep(1)
        j.keys(*(["Down"] * position), "Return")
        try:
            return p.window(title, limit=j.LIMIT / 4)
        except j.JourneyFailure:
            if attempt == 4:
                raise


def main():
    cups = None if j.PrivateCups.unavailable() else j.PrivateCups(["RAPOR"])
    mail = MailServer()
    try:
        journey(cups, mail)
    finally:
        mail.stop()
        if cups:
            cups.stop()


def open_preview(p, window):
    j.select_in_tree(window, "Stok Raporları", "Ürün Listesi")
    j.press_opening(j.find(window, pyatspi.ROLE_PUSH_BUTTON, "Rapor Düzenle"))
    design = j.wait_for("tasarım penceresi",
                        lambda: ([x for x in p.windows() if x != window and j.name_of(x).startswith("Raporlama Aracı")]
                                 or [None])[0])
    # In a window of 1280 points the command waits behind the "»" button of its group.
    group = j.find(design, pyatspi.ROLE_TOOL_BAR, "Tasarım")
    command = "FastReport Olarak Göster"
    if j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, command):
        j.press_opening(j.enabled_button(group, command))
    else:
        more = [b for b in j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, "")][0]
        hidden = [j.name_of(b) for b in j.find_all(group, pyatspi.ROLE_PUSH_BUTTON, visible=False)
                  if j.name_of(b) and not j.showing(b)]
        # The third of the commands behind it.
        j.check(hidden[:3] == ["Sql Sihirbazı", "En Uygun Genişlik", command], "\"»\" menüsü: %s" % hidden)
        j.click_at(more)
        time.sleep(1)
        j.keys("Down", "Down", "Down", "Return")
    preview = j.wait_for("raporun önizlemesi",
                         lambda: [w for w in p.windows() if j.find_all(w, pyatspi.ROLE_PUSH_BUTTON, "Dışa Aktar")][0])
    return design, preview


def choose_zoom(zoom, entry, keys):
    """Opens the zoom box's list with a click and takes entry with the keys."""
    for attempt in range(5):
        j.click_at(zoom)
        time.sleep(1)
        j.keys(*keys, "Return")
        try:
            return j.wait_for("\"%s\" seçili" % entry, lambda: j.name_of(zoom) == entry, limit=j.LIMIT / 4)
        except j.JourneyFailure:
            if attempt == 4:
                raise


def page_and_zoom(preview):
    page = j.find(preview, pyatspi.ROLE_SPIN_BUTTON, lambda n: True, what="sayfa numarası")
    j.wait_for("ilk sayfa gösteriliyor", lambda: page.queryValue().currentValue == 1)
    count = j.find(preview, pyatspi.ROLE_LABEL, lambda n: n.startswith("/ "), what="sayfa sayısı")
    pages = int(j.name_of(count)[2:])
    j.check(pages >= 1, "önizlemede sayfa yok")
    if pages > 1:
        j.press(j.enabled_button(preview, "Son sayfa"))
        j.wait_for("son sayfa gösteriliyor", lambda: page.queryValue().currentValue == pages)
        j.press(j.enabled_button(preview, "Önceki sayfa"))
        j.wait_for("sondan bir önceki sayfa", lambda: page.queryValue().currentValue == pages - 1)
        j.press(j.enabled_button(preview, "İlk sayfa"))
        j.wait_for("yine ilk sayfa", lambda: page.queryValue().currentValue == 1)

    # Zoom: the page drawn grows and shrinks with the steps and fits the window.
    paper = j.find(preview, None, "Sayfa", what="sayfanın görünümü")
    zoom = j.find(preview, pyatspi.ROLE_COMBO_BOX, lambda n: n.endswith("%") or "Sayfa" in n, what="yakınlaştırma kutusu")
    items = [j.name_of(c) for c in j.find_all(zoom, None, None, visible=False, into_cells=True)]
    for wanted in ("Sayfa Genişliği", "Tam Sayfa"):
        j.check(wanted in items, "yakınlaştırmada \"%s\" yok: %s" % (wanted, items))
    width = lambda: j.extents(paper)[2]  # noqa: E731
    at100 = width()
    j.press(j.enabled_button(preview, "Büyüt"))
    j.wait_for("\"Büyüt\" ile %125", lambda: j.name_of(zoom) == "125%" and width() > at100 * 1.15)
    j.press(j.enabled_button(preview, "Küçült"))
    j.wait_for("\"Küçült\" ile yine %100", lambda: j.name_of(zoom) == "100%" and abs(width() - at100) <= 2)
    choose_zoom(zoom, "Tam Sayfa", ("End",))
    x, y, w, h = j.extents(paper)
    _, wy, _, wh = j.extents(preview)
    j.check(y + h <= wy + wh, "\"Tam Sayfa\" ile sayfa pencereye sığmıyor")
    whole = width()
    choose_zoom(zoom, "Sayfa Genişliği", ("End", "Up"))
    j.wait_for("\"Sayfa Genişliği\" ile geniş sayfa", lambda: width() > whole)
    return pages


def find_text(preview, text):
    box = j.find(preview, pyatspi.ROLE_TEXT, "Bul")
    j.enter_text(box, text)
    j.press(j.enabled_button(preview, "Sonrakini Bul"))
    page = j.find(preview, pyatspi.ROLE_SPIN_BUTTON, lambda n: True, what="sayfa numarası")
    j.wait_for("bulunan sayfa gösteriliyor", lambda: page.queryValue().currentValue >= 1)


def export_all(p, preview, work, pages):
    """Every format of the "Dışa Aktar" menu through its options window and the file
    chooser; the file written read back."""
    exported = []
    export_button = j.enabled_button(preview, "Dışa Aktar")
    for n, caption in enumerate(FORMATS, 1):
        options = by_menu(p, lambda: j.press_opening(export_button), n,
                          "%s - Seçenekler" % caption)
        j.check_looks(options)
        # Pictures at a resolution of their own: 48 dots an inch.
        dpi = [b for b in j.find_all(options, pyatspi.ROLE_SPIN_BUTTON) if j.name_of(b) == "Çözünürlük (DPI)"]
        if dpi:
            j.focus(dpi[0])
            j.keys("ctrl+a")
            j.type_text("48")
            j.wait_for("çözünürlük 48", lambda: dpi[0].queryValue().currentValue == 48)
        j.press(j.enabled_button(options, "Tamam"))
        p.window_gone(options)

        chooser = p.window(caption)
        j.check_looks(chooser)
        ext = None
        name_box = j.wait_for("dosya adı kutusu", lambda: [t for t in j.find_all(chooser, pyatspi.ROLE_TEXT)
                                                            if t.getState().contains(pyatspi.STATE_FOCUSED)][0])
        suggested = name_box.queryText().getText(0, -1)
        ext = os.path.splitext(suggested)[1].lstrip(".")
        j.check(ext, "önerilen dosya adında uzantı yok: %s" % suggested)
        target = os.path.join(work, "urunler.%s" % ext)
        j.enter_text(name_box, target)
        j.keys("Return")
        p.window_gone(chooser)
        picture = ext in ("png", "jpg", "bmp", "tiff", "gif")
        if picture and pages > 1:
            files = [os.path.join(work, "urunler_%d.%s" % (n, ext)) for n in range(1, pages + 1)]
        else:
            files = [target]
        j.wait_for("yazılmış %s" % ", ".join(files), lambda: all(os.path.exists(f) and os.path.getsize(f) > 0 for f in files))
        got = j.wait_for("%s okunuyor" % ext, lambda: read_back(ext, files, work))
        if picture:
            # An A4 page at 48 dots an inch: 397 x 561 pixels (either way round).
            j.check(len(got) == pages, "%s: %d sayfaya %d resim" % (ext, pages, len(got)))
            for size in got:
                j.check(sorted(size) == [397, 562] or sorted(size) == [397, 561], "%s: resmin boyu %s" % (ext, size))
        else:
            for product in PRODUCTS:
                j.check(product in got, "%s dosyasında \"%s\" yok:\n%s" % (ext, product, got[:600]))
        exported.append(ext)
        print("%s yazıldı ve okundu (%.0f s)" % (ext, time.monotonic() - START))
    print("Dışa aktarılan biçimler: %s" % ", ".join(exported))


def print_report(p, preview, cups, pages):
    j.press_opening(j.enabled_button(preview, "Yazdır"))
    ask = p.window("Yazdır")
    j.check_looks(ask)
    printers = j.find(ask, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="yazıcı seçimi")
    j.wait_for("seçili yazıcı RAPOR", lambda: j.name_of(printers) == "RAPOR")
    j.press(j.enabled_button(ask, "Yazdır"))
    p.window_gone(ask)
    job = j.wait_for("RAPOR kuyruğunda raporun işi", lambda: [b for b in cups.received("RAPOR") if len(b) > 1000])[0]
    with tempfile.NamedTemporaryFile(suffix=".pdf", delete=False) as f:
        f.write(job)
    try:
        j.check(pdf_pages(f.name) == pages, "basılan iş %d sayfa değil" % pages)
        text = pdf_text(f.name)
        for product in PRODUCTS:
            j.check(product in text, "basılan işte \"%s\" yok" % product)
    finally:
        os.unlink(f.name)


def mail_report(p, preview, mail):
    j.press_opening(j.enabled_button(preview, "Mail Gönder"))
    form = p.window("Mail Form")
    j.check_looks(form)
    to = j.text_under(form, j.find(form, pyatspi.ROLE_LABEL, "Kime"))
    to = to or j.find(form, pyatspi.ROLE_TEXT, lambda n: True, what="\"Kime\" kutusu")
    j.enter_text(to, "mudur@ornek.com.tr")
    j.press(j.enabled_button(form, "Gönder"))
    got = j.wait_for("mail sunucusuna gelen ileti", lambda: mail.messages)
    rcpt, content = got[0]
    j.check(rcpt == ["mudur@ornek.com.tr"], "iletinin alıcısı: %s" % rcpt)
    message = email.message_from_bytes(content)
    attachments = [part for part in message.walk() if part.get_filename()]
    j.check(attachments and attachments[0].get_filename().endswith(".pdf"), "iletide PDF eki yok")
    with tempfile.NamedTemporaryFile(suffix=".pdf", delete=False) as f:
        f.write(attachments[0].get_payload(decode=True))
    try:
        text = pdf_text(f.name)
        for product in PRODUCTS:
            j.check(product in text, "mailin ekinde \"%s\" yok" % product)
    finally:
        os.unlink(f.name)
    # No warning came up; the preview is there again.
    j.wait_for("önizleme yine açık", lambda: preview in p.windows())


def journey(cups, mail):
    folder, exe = j.demo_folder("ordivex-report-tool")
    set_mail_settings(folder, mail.port)
    work = tempfile.mkdtemp(prefix="ciktilar.", dir=folder)
    p = j.start(exe, ["--level", "5"], cwd=folder, env=cups.env if cups else None)
    window = p.window("Raporlama Aracı")
    design, preview = open_preview(p, window)
    j.check_looks(preview)

    print("önizleme açıldı (%.0f s)" % (time.monotonic() - START))
    pages = page_and_zoom(preview)
    find_text(preview, PRODUCTS[1])
    print("sayfalar, yakınlaştırma, bulma (%.0f s)" % (time.monotonic() - START))
    export_all(p, preview, work, pages)
    mail_report(p, preview, mail)
    print("mail gönderildi (%.0f s)" % (time.monotonic() - START))
    if cups:
        print_report(p, preview, cups, pages)
    else:
        print("Yazdır adımı atlandı: %s" % j.PrivateCups.unavailable())
    shutil.rmtree(work, ignore_errors=True)


j.run(main)

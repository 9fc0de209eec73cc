"""A report designed as a manager designs one: the product list's "Yazdır" opens the
report chooser, whose "Yeni Rapor" asks for a name and opens the designer ("Rapor
Tasarımcısı"). A master data band on "frDB" is added from the "Bant" menu, the products'
name and price fields are dragged with the mouse from the data tree onto it, the price
is given a money format in "Görüntüleme Biçimi...", and the design is saved. Its preview
(F5), written as a PDF from the preview, holds every product with its price in that
format. The design opened again from the chooser with "Tasarla" shows the same bands
and objects, and the price still has its format. Every window met fits the screen and
speaks Turkish."""
import os
import sqlite3
import subprocess
import xml.etree.ElementTree as ET

import pyatspi

import journey as j

NAME = "Fiyatlar.fr3"
MONEY = "#,##0.00 ₺"
PRICES = {1: 180, 2: 250, 3: 60, 4: 70, 5: 1250.5, 6: 25, 7: 60, 9: 10}


def set_prices(folder):
    """The prices the manager keeps in the product cards; the products of the list."""
    db = sqlite3.connect(os.path.join(folder, "DB", "ZENKORA.db"))
    try:
        for stock_id, price in PRICES.items():
            db.execute("UPDATE STOK SET SFIYAT1 = ? WHERE STOKID = ?", (price, stock_id))
        db.commit()
        return db.execute("SELECT ADI, SFIYAT1 FROM STOK ORDER BY STOKID").fetchall()
    finally:
        db.close()


def money(value):
    """A price as the format shows it: thousands with dots, two decimals after a comma."""
    text = "{:,.2f}".format(value).replace(",", " ").replace(".", ",").replace(" ", ".")
    return text + " ₺"


def designer_window(p):
    return p.window(lambda t: t.startswith("Rapor Tasarımcısı"))


def dismiss_notice(p, text):
    """The message the chooser shows after it opened the designer, answered with "Tamam"."""
    def probe():
        for w in p.windows():
            if j.find_all(w, pyatspi.ROLE_LABEL, lambda n: text in n):
                return w
        return None
    box = j.wait_for("\"%s\" bildirimi" % text, probe)
    j.check_looks(box)
    j.press(j.find(box, pyatspi.ROLE_PUSH_BUTTON, "Tamam"))
    p.window_gone(box)


def menu_item(window, *path):
    """Runs a menu command by its path ("Bant", "Bant Ekle", "Ana Veri"), each found
    under the one before, through the command's own action."""
    at = window
    for name in path:
        parent = at
        at = j.wait_for("menüde \"%s\"" % name, lambda: [
            m for m in j.find_all(parent, None, lambda n: n.replace("&", "") == name, visible=False)
            if j.role_of(m) in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM) and m is not parent][0])
    j.do_action(at, "Press", "press", "click", "Toggle", "toggle")


def page_items(designer):
    """The design page's bands and objects as it names them, with where they lie."""
    canvas = j.find(designer, pyatspi.ROLE_CANVAS, "Tasarım sayfası")
    out = []
    for a in j.walk(canvas):
        if a is not canvas and j.role_of(a) in (pyatspi.ROLE_SECTION, pyatspi.ROLE_IMAGE):
            out.append((j.name_of(a), a))
    return out


def objects_on(designer, band_name):
    """The objects lying on the band (their names), top left first."""
    items = page_items(designer)
    band = [a for n, a in items if n.startswith(band_name)][0]
    bx, by, bw, bh = j.extents(band)
    found = []
    for n, a in items:
        if j.role_of(a) != pyatspi.ROLE_IMAGE:
            continue
        x, y, w, h = j.extents(a)
        if bx <= x < bx + bw and by <= y < by + bh:
            found.append((x, y, n, a))
    return [(n, a) for x, y, n, a in sorted(found, key=lambda f: (f[0], f[1]))]


def inspector(designer):
    """The object inspector's rows: property and value."""
    table = j.find(designer, pyatspi.ROLE_TABLE, "Özellikler")
    rows = {}
    for r in range(j.table_rows(table)):
        key = j.table_cell(table, r, 0)
        if key:
            rows[key] = j.table_cell(table, r, 1)
    return rows


def select(designer, obj):
    j.click_at(obj)
    j.wait_for("\"%s\" seçili" % j.name_of(obj), lambda: obj.getState().contains(pyatspi.STATE_SELECTED))


def layout_of(designer, band_name):
    """What the designer shows of the new band: its objects' texts and display formats."""
    seen = []
    for n, obj in objects_on(designer, band_name):
        select(designer, obj)
        rows = j.wait_for("\"%s\" denetçide" % n, lambda: inspector(designer).get("Name") == n.split(": ")[-1] and inspector(designer))
        seen.append((n, rows.get("Text"), rows.get("DisplayFormat.Kind", ""), rows.get("DisplayFormat.FormatStr", "")))
    return seen


def design_price_band(p, designer, fields):
    """Adds a master data band over "frDB" from the "Bant" menu, drags the two fields
    (a name and an amount) from the data tree onto it and gives the amount the money
    format in "Görüntüleme Biçimi..."; the band's caption and what the designer then
    shows of its objects."""
    bands_before = [n for n, a in page_items(designer) if j.role_of(a) == pyatspi.ROLE_SECTION]
    menu_item(designer, "Bant", "Bant Ekle", "Ana Veri")
    band = j.wait_for("yeni ana veri bandı", lambda: [n for n, a in page_items(designer) if j.role_of(a) == pyatspi.ROLE_SECTION
                                                      and n.startswith("Ana Veri") and n not in bands_before][0])
    j.check(band.endswith("(frDB)"), "yeni bant frDB üzerinde değil: %s" % band)
    band_name = band.split(" (")[0]

    # The name and the amount dragged from the data tree onto the band.
    for field, left in zip(fields, (12, 300)):
        item = j.wait_for("veri ağacında %s" % field, lambda: j.tree_item(designer, field))
        target = [a for n, a in page_items(designer) if n == band][0]
        bx, by, bw, bh = j.extents(target)
        count = len(objects_on(designer, band_name))
        j.drag_to(item, bx + left, by + bh // 2)
        j.wait_for("%s bandın üstünde" % field, lambda: len(objects_on(designer, band_name)) == count + 1)

    placed = layout_of(designer, band_name)
    texts = [t for n, t, k, f in placed]
    wanted = ['[frDB."%s"]' % f for f in fields]
    j.check(texts == wanted, "bantta alanlar yok: %s" % placed)

    # The amount gets the money format.
    amount = objects_on(designer, band_name)[1][1]
    select(designer, amount)
    j.press(j.find(designer, pyatspi.ROLE_PUSH_BUTTON, "Görüntüleme Biçimi..."))
    fmt = p.window("Görüntüleme Biçimi")
    kind = j.find(fmt, pyatspi.ROLE_COMBO_BOX, lambda n: n != "Biçim", what="biçim türü kutusu")
    j.focus(kind)
    j.wait_for("türlerde \"Para\"", lambda: "Para" in [j.name_of(c) for c in j.find_all(kind, None, None, visible=False, into_cells=True)])
    j.keys("Down", "Down")
    sample = j.find(fmt, pyatspi.ROLE_LABEL, lambda n: n.endswith("₺"), what="örnek: para")
    j.check(j.name_of(sample) == "1.234,50 ₺", "örnek: %s" % j.name_of(sample))
    j.check_looks(fmt)
    j.press(j.find(fmt, pyatspi.ROLE_PUSH_BUTTON, "Tamam"))
    p.window_gone(fmt)
    j.wait_for("tutarın biçimi denetçide", lambda: inspector(designer).get("DisplayFormat.FormatStr") == MONEY
               and inspector(designer).get("DisplayFormat.Kind") == "fkNumeric")
    return band, layout_of(designer, band_name)


def save_design(designer):
    """"Dosya" → "Kaydet": the title loses its unsaved mark."""
    menu_item(designer, "Dosya", "Kaydet")
    j.wait_for("başlıkta kaydedilmemiş işaret yok", lambda: not j.name_of(designer).endswith("*"))


def preview_shows(p, designer, pdf, rows):
    """The preview (F5) written as a PDF through "Dışa Aktar" and read back: each row
    (a name and an amount, None for no amount) stands on a line with the amount in the
    money format."""
    j.focus(j.find(designer, pyatspi.ROLE_CANVAS, "Tasarım sayfası"))
    j.keys("F5")
    preview = p.window(lambda t: t.startswith("Önizleme - "))
    j.check_looks(preview)
    known = [j.name_of(w) for w in p.windows()]
    j.press_opening(j.find(preview, None, "Dışa Aktar"))
    # The menu's first command, "PDF dosyası", by the keyboard.
    # (The open menu is not in the accessibility tree: the options window that follows
    # is what is waited for.)
    j.keys("Down", "Return")
    options = p.window(lambda t: t.endswith(" - Seçenekler"))
    j.check_looks(options)
    j.press(j.enabled_button(options, "Tamam"))
    p.window_gone(options)
    save_as = p.window(lambda t: t not in known and not t.endswith(" - Seçenekler"))
    j.check_looks(save_as)
    name_box = j.wait_for("dosya adı kutusu", lambda: [t for t in j.find_all(save_as, pyatspi.ROLE_TEXT)
                                                        if t.getState().contains(pyatspi.STATE_FOCUSED)][0])
    j.enter_text(name_box, pdf)
    j.keys("Return")
    j.wait_for("yazılmış PDF", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 1000)
    text = j.wait_for("PDF'in metni", lambda: subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                                                 timeout=j.LIMIT).stdout.decode("utf-8"))
    lines = text.splitlines()
    for name, value in rows:
        # A long name wraps in its box: its first word stands on the row.
        first = name.split()[0]
        wanted = money(value) if value is not None else None
        row = [ln for ln in lines if first in ln and (wanted is None or wanted in ln)]
        j.check(row, "önizlemede \"%s\" %s ile yok:\n%s" % (name, wanted, text))
    j.keys("Escape")
    p.window_gone(preview)


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")
    products = set_prices(folder)
    p = j.start(exe, ["--level", "5"], cwd=folder)
    form = p.window("Stok Kartları")
    j.press_opening(j.enabled_button(form, "Yazdır"))

    chooser = p.window("Rapor Seç")
    j.check_looks(chooser)
    j.press_opening(j.enabled_button(chooser, "Yeni Rapor"))
    ask = p.window("Yeni Rapor")
    j.check_looks(ask)
    box = j.find(ask, pyatspi.ROLE_TEXT, lambda n: True, what="rapor adı kutusu")
    j.enter_text(box, NAME)
    j.keys("Return")
    dismiss_notice(p, "tasarımcıda açıldı")

    designer = designer_window(p)
    j.check_looks(designer)
    band, designed = design_price_band(p, designer, ("ADI", "SFIYAT1"))
    band_name = band.split(" (")[0]

    # Saved where the chooser keeps the list's reports.
    save_design(designer)
    path = os.path.join(folder, "RPRTSR", "FSTOKLISTE", NAME)
    j.wait_for("kaydedilen tasarım %s" % path, lambda: os.path.exists(path))
    saved = ET.parse(path).getroot()
    memos = saved.findall(".//TfrxMasterData[@Name='%s']/TfrxMemoView" % band_name.split(": ")[-1])
    j.check([(m.get("Text"), m.get("DisplayFormat.FormatStr")) for m in memos] ==
            [('[frDB."ADI"]', None), ('[frDB."SFIYAT1"]', MONEY)], "kaydedilen bant: %s" % [m.attrib for m in memos])

    # The preview (F5) over the list's rows, written as a PDF and read back.
    preview_shows(p, designer, os.path.join(folder, "fiyatlar.pdf"), products)

    # Closed and opened again from the chooser: the same bands, objects and format.
    menu_item(designer, "Dosya", "Kapat")
    p.window_gone(designer)
    listed = j.wait_for("seçicide %s" % NAME, lambda: j.tree_item(chooser, NAME) or
                        [a for a in j.find_all(chooser, pyatspi.ROLE_LIST_ITEM, NAME, into_cells=True)][0])
    j.click_at(listed)
    j.press_opening(j.enabled_button(chooser, "Tasarla"))
    dismiss_notice(p, "tasarımcıda açıldı")
    again = designer_window(p)
    j.check_looks(again)
    j.wait_for("yeniden açılan tasarımda %s" % band, lambda: band in [n for n, a in page_items(again)])
    reopened = layout_of(again, band_name)
    j.check(reopened == designed, "yeniden açılan tasarım farklı:\n%s\n%s" % (designed, reopened))
    menu_item(again, "Dosya", "Kapat")
    p.window_gone(again)


if __name__ == "__main__":
    j.run(main)

"""One report through the outputs of "Raporu Yenile" that end away from its grid, as a
person uses them: "Ürün Listesi" with the criterion GRUP from ANA to ANA is run in turn
as "2- Liste (Önizle)" (the list's print preview, printed from there to a queue of a
private printer server: the job holds the rows), "3- Dinamik (Text)" (the dot-matrix
layout in the report's window, printed to the queue: the job is the printer's own text
with the rows in its code page), "5- Özel Tasarım" (the report's own layout, as its
designer stores it, in the report's window and written as a PDF from there) and "6-
Excel'e Gönder" (the rows on the window's sheet page, written to a workbook with the
window's "Excel'e Gönder" and read back: the Turkish names, the numbers as numbers).
Every window met fits the screen and speaks Turkish.

Reached with the mouse or keys rather than through the tree: the window manager's
Alt+F4 closes a report window (its tool bar's "Kapat" lies in the bar's overflow menu,
which the tree does not show)."""
import os
import re
import subprocess

import pyatspi

import journey as j

QUEUE = "LISTE"
# The report's own layout: a title of its own and one line a row from the report's rows.
CUSTOM_TITLE = "Özel Ürün Listesi"
CUSTOM_DESIGN = (
    '<?xml version="1.0" encoding="utf-8"?>\n'
    '<TfrxReport Version="6.0">\n'
    '<TfrxDataPage Name="Data" Height="1000" Width="1000"/>\n'
    '<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" '
    'RightMargin="10" TopMargin="10" BottomMargin="10">\n'
    '<TfrxReportTitle Name="Baslik" Left="0" Top="0" Width="718" Height="30">'
    '<TfrxMemoView Name="BaslikYazi" Width="400" Height="20" Text="' + CUSTOM_TITLE + '"/></TfrxReportTitle>\n'
    '<TfrxMasterData Name="MasterData1" Left="0" Top="40" Width="718" Height="20" DataSet="MasterDataSet">'
    '<TfrxMemoView Name="Satir" Width="500" Height="18" '
    'Text="Ürün: [MasterDataSet.&#34;ADI&#34;] KDV [MasterDataSet.&#34;SATISKDV&#34;]"/></TfrxMasterData>\n'
    '</TfrxReportPage>\n</TfrxReport>\n')


def expected_rows(folder):
    """The products of the group ANA, as the report's criterion leaves them."""
    db = j.demo_database(folder, "ZENKORA.db")
    try:
        return db.execute("SELECT STOKID, ADI, SATISKDV FROM STOK WHERE GRUP = 'ANA' ORDER BY STOKID").fetchall()
    finally:
        db.close()


def save_custom_design(folder):
    """The layout stored in the report's definition, as the designer's "Kaydet" stores it:
    the layout's bytes as text of the Turkish Windows code page."""
    db = j.demo_database(folder, "ZOZIDEDORE.db")
    try:
        changed = db.execute("UPDATE RT_REPORTS SET FRDESIGN = ? WHERE TITLE = 'Ürün Listesi'", (CUSTOM_DESIGN.encode("utf-8").decode("cp1254"),))
        db.commit()
        j.check(changed.rowcount == 1, "\"Ürün Listesi\" tanımı yok")
    finally:
        db.close()


def pdf_text(data):
    made = subprocess.run(["pdftotext", "-layout", "-", "-"], input=data, capture_output=True, timeout=j.LIMIT)
    j.check(made.returncode == 0, "pdftotext: %s" % made.stderr.decode("utf-8", "replace"))
    return made.stdout.decode("utf-8", "replace")


def print_to_queue(p, window, cups, confirm):
    """"Yazdır" of window: the printer window that asks (titled "Yazdır") offers the
    server's only queue, confirm sends the job; the job's bytes as the queue got them."""
    before = len(cups.received(QUEUE))
    j.press_opening(j.enabled_button(window, "Yazdır"))
    ask = p.window("Yazdır")
    j.check_looks(ask)
    printers = j.find(ask, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="yazıcı seçimi")
    j.wait_for("seçili yazıcı %s" % QUEUE, lambda: j.name_of(printers) == QUEUE)
    j.press(j.enabled_button(ask, confirm))
    return j.wait_for("%s kuyruğunda yeni bir iş" % QUEUE, lambda: cups.received(QUEUE)[before:])[0]


def main():
    if j.PrivateCups.unavailable():
        print("atlandı: %s" % j.PrivateCups.unavailable())
        raise SystemExit(77)
    cups = j.PrivateCups([QUEUE])
    try:
        journey(cups)
    finally:
        cups.stop()


def run_report(p, main_window, output):
    """"Raporla" on the selected report, the criterion GRUP from ANA to ANA in "Raporu
    Yenile", output chosen and the dialog's "Raporla" clicked; the dialog."""
    j.press_opening(j.enabled_button(main_window, "Raporla"))
    dialog = p.window("Raporu Yenile")
    j.check_looks(dialog)
    j.fill_criterion(dialog, "GRUP", "ANA", "ANA")
    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, output))
    radio = j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, output)
    j.wait_for("\"%s\" seçili" % output, lambda: radio.getState().contains(pyatspi.STATE_CHECKED))
    # Clicked: an output may open a modal window, which an accessible action would wait for.
    j.press_opening(j.enabled_button(dialog, "Raporla"))
    return dialog


def report_window(p, dialog):
    """The report's window that the run opened, in use once the dialog is closed with
    "Kapat" (the dialog is modal: it stays for another run until then)."""
    window = p.window(lambda t: t == "Ürün Listesi")
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)
    j.check_looks(window)
    return window


def close(p, window):
    """The window closed by the window manager (Alt+F4 on the keyboard): its tool bar's
    "Kapat" lies in the bar's overflow menu at this screen's width, out of the tree."""
    j.wait_for("\"%s\" etkin" % j.name_of(window), lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    j.keys("alt+F4")
    p.window_gone(window)


def save_as(p, window, button, title, target):
    """A button of window that asks for a file name in a chooser titled title: target
    typed there."""
    j.press_opening(j.enabled_button(window, button))
    chooser = p.window(title)
    j.check_looks(chooser)
    name_box = j.wait_for("dosya adı kutusu", lambda: [t for t in j.find_all(chooser, pyatspi.ROLE_TEXT)
                                                        if t.getState().contains(pyatspi.STATE_FOCUSED)][0])
    j.enter_text(name_box, target)
    j.keys("Return")
    p.window_gone(chooser)


def journey(cups):
    folder, exe = j.demo_folder("ordivex-report-tool")
    p = j.start(exe, ["--level", "5"], cwd=folder, env=cups.env)
    main_window = p.window("Raporlama Aracı")
    rows = expected_rows(folder)
    names = [r[1] for r in rows]
    j.check(len(names) > 1 and "Çoban Salata" not in names, "demo ürünleri beklenenden başka: %s" % rows)
    save_custom_design(folder)
    j.select_in_tree(main_window, "Stok Raporları", "Ürün Listesi")

    def shows_the_rows(text, what):
        j.check(all(n in text for n in names) and "Çoban Salata" not in text,
                "%s ANA grubunun ürünleri değil:\n%s" % (what, text))

    # 2: the list's print preview over the dialog; its pages are pictures, so what it
    # shows is read from the job it prints.
    dialog = run_report(p, main_window, "2- Liste (Önizle)")
    preview = p.window(lambda t: t == "Ürün Listesi")
    j.check_looks(preview)
    job = print_to_queue(p, preview, cups, "Yazdır")
    shows_the_rows(pdf_text(job), "önizlemenin yazdırdığı liste")
    p.window_gone(preview)
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)

    # 3: the dot-matrix layout in the report's window, printed as the printer's own text.
    window = report_window(p, run_report(p, main_window, "3- Dinamik (Text)"))
    job = print_to_queue(p, window, cups, "Tamam")
    j.check(not job.startswith(b"%PDF"), "nokta vuruşlu rapor yazıcıya PDF olarak gitti")
    text = job.decode("cp857", "replace")
    shows_the_rows(text, "yazıcıya giden metin")
    # Each row a line, its number apart from its name.
    for stock_id, name, _ in rows:
        j.check(re.search(r"(^|\s)%d +%s(\s|$)" % (stock_id, re.escape(name)), text, re.M),
                "yazıcıya giden metinde \"%d %s\" satırı yok:\n%s" % (stock_id, name, text))
    close(p, window)

    # 5: the report's own layout in its window, written as a PDF from there.
    window = report_window(p, run_report(p, main_window, "5- Özel Tasarım"))
    target = os.path.join(folder, "ozel.pdf")
    save_as(p, window, "PDF", "PDF", target)
    j.wait_for("yazılmış PDF", lambda: os.path.exists(target) and open(target, "rb").read().rstrip().endswith(b"%%EOF"))
    text = pdf_text(open(target, "rb").read())
    j.check(CUSTOM_TITLE in text, "PDF raporun kendi tasarımı değil:\n%s" % text)
    shows_the_rows("\n".join(l.split("Ürün: ", 1)[1] for l in text.splitlines() if "Ürün: " in l), "özel tasarımın satırları")
    close(p, window)

    # 6: the rows on the window's sheet page, saved as a workbook and read back.
    window = report_window(p, run_report(p, main_window, "6- Excel'e Gönder"))
    sheet = j.wait_for("sayfadaki satırlar", lambda: [t for t in j.find_all(window, pyatspi.ROLE_TABLE)
                                                        if j.table_rows(t) > 0][0])
    j.wait_for("sayfada ANA grubunun ürünleri", lambda: j.column_values(sheet, "ADI", "Adı") == names)
    target = os.path.join(folder, "urunler.xlsx")
    # The window's "Excel'e Gönder" writes them to the workbook named in the chooser.
    save_as(p, window, "Excel'e Gönder", "Excel'e Gönder", target)
    import openpyxl
    book = j.wait_for("okunan Excel dosyası", lambda: openpyxl.load_workbook(target, read_only=True))
    cells = [list(r) for r in book.active.iter_rows(values_only=True)]
    j.check(cells and list(cells[0]) == ["STOKID", "ADI", "GRUP", "SATISKDV"], "Excel'in başlıkları: %s" % cells[:1])
    got = [(r[0], r[1], r[3]) for r in cells[1:]]
    j.check(got == [tuple(r) for r in rows], "Excel'in satırları %s, beklenen %s" % (got, rows))
    j.check(all(isinstance(r[0], int) and isinstance(r[3], (int, float)) for r in cells[1:]),
            "Excel'de sayılar sayı değil: %s" % cells)
    close(p, window)
    j.check_looks(main_window)


j.run(main)

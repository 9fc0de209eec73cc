"""A ".fr3" layout made from the reporting tool as a person makes one: "Ürün Listesi" is
picked in the tool's tree and run with "Raporla"; in "Raporu Yenile" the output "5- Özel
Tasarım" is chosen and "Tasarla" pressed. The report has no layout of its own yet, so the
designer ("Rapor Tasarımcısı") opens on a new one ("Yeni Rapor"). A master data band over
"frDB" is added from the "Bant" menu, the products' name and VAT rate are dragged with the
mouse from the data tree onto it, the rate is given a money format in "Görüntüleme
Biçimi...", and the design is saved into the report's definition. Its preview (F5),
written as a PDF, holds every product of the report with its rate in that format. The
dialog closed and the report run again from the tree, "Tasarla" opens the saved layout,
not a new one: the same bands and objects, and the rate still has its format. Every window met fits the screen and speaks Turkish."""
import os

import pyatspi

import journey as j
from journey_report_designer import design_price_band, layout_of, menu_item, page_items, preview_shows, save_design

REPORT = "Ürün Listesi"


def products(folder):
    """The report's rows: every product with its VAT rate."""
    db = j.demo_database(folder, "ZENKORA.db")
    try:
        return db.execute("SELECT ADI, SATISKDV FROM STOK ORDER BY STOKID").fetchall()
    finally:
        db.close()


def open_design(p, dialog):
    """"Tasarla" of "Raporu Yenile" with "5- Özel Tasarım" chosen; the designer window."""
    output = "5- Özel Tasarım"
    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, output))
    radio = j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, output)
    j.wait_for("\"%s\" seçili" % output, lambda: radio.getState().contains(pyatspi.STATE_CHECKED))
    known = [j.name_of(w) for w in p.windows()]
    j.press_opening(j.enabled_button(dialog, "Tasarla"))
    designer = p.window(lambda t: t.startswith("Rapor Tasarımcısı") and t not in known)
    j.check_looks(designer)
    return designer


def main():
    p, main_window = j.report_tool_over_product_list("Raporla")
    folder = p.cwd
    dialog = p.window("Raporu Yenile")
    j.check_looks(dialog)

    # No layout of its own yet: the designer opens on a new one, the program's starting layout.
    designer = open_design(p, dialog)
    j.check(j.name_of(designer) == "Rapor Tasarımcısı - Yeni Rapor (%s)" % REPORT,
            "yeni tasarımın başlığı: %s" % j.name_of(designer))

    band, designed = design_price_band(p, designer, ("ADI", "SATISKDV"))
    band_name = band.split(" (")[0]

    # Saved into the report's definition.
    save_design(designer)

    # The preview (F5) over the report's rows, written as a PDF and read back.
    preview_shows(p, designer, os.path.join(folder, "kdv.pdf"), products(folder))

    # Closed with the dialog, and the report run anew from the tree, its definition read
    # again from the store: "Tasarla" opens the saved layout, with the same bands,
    # objects and format.
    menu_item(designer, "Dosya", "Kapat")
    p.window_gone(designer)
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)
    j.press_opening(j.enabled_button(main_window, "Raporla"))
    dialog = p.window("Raporu Yenile")
    again = open_design(p, dialog)
    j.check(j.name_of(again) == "Rapor Tasarımcısı - %s" % REPORT, "kayıtlı tasarımın başlığı: %s" % j.name_of(again))
    j.wait_for("yeniden açılan tasarımda %s" % band, lambda: band in [n for n, a in page_items(again)])
    reopened = layout_of(again, band_name)
    j.check(reopened == designed, "yeniden açılan tasarım farklı:\n%s\n%s" % (designed, reopened))
    menu_item(again, "Dosya", "Kapat")
    p.window_gone(again)

    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)
    j.check_looks(main_window)

if __name__ == "__main__":
    j.run(main)

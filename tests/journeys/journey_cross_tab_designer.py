"""The cross-tab designer as a person uses it: "Ürün Listesi" runs as a list from the
reporting tool; on the preview's "Çapraz" page "Çapraz Tasarımı" opens the designer,
the product group goes to the rows and the VAT rate to the values ("Toplam"); "Uygula"
builds the cross table at once (a line per group, their total under them), "Tamam"
closes the designer. Opened again, the designer shows the design; the report run again
from the tool's window shows the same cross table, read from the saved design."""
import pyatspi

import journey as j

# SATISKDV summed by GRUP over the demo's products.
EXPECTED = {"ANA": "32,00", "ICECEK": "16,00", "NOT": "0,00", "SALATA": "8,00", "TATLI": "8,00",
            "Genel Toplam": "64,00"}


def run_report(p):
    """Runs the report as a list from the criteria dialog, which then closes (it waits
    modally for another run); the preview window."""
    dialog = p.window("Raporu Yenile")
    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, "1- Liste (Grid)"))
    j.wait_for("\"Raporla\" açık", lambda: j.enabled_button(dialog, "Raporla"))
    j.keys("alt+r")
    preview = p.window(lambda t: t == "Ürün Listesi")
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)
    return preview


def cross_table(preview):
    """The cross table's lines as {first cell: second cell}."""
    table = j.find(preview, pyatspi.ROLE_TABLE, "Çapraz Tablo")
    return {j.table_cell(table, r, 0): j.table_cell(table, r, 1) for r in range(j.table_rows(table))}


def show_cross_page(preview):
    """Brings the "Çapraz" page forward with its tab (clicked again until the page
    shows: a first click may only bring the window forward); its designer button."""
    tab = j.find(preview, pyatspi.ROLE_PAGE_TAB, "Çapraz")

    def shown():
        button = j.find_all(preview, pyatspi.ROLE_PUSH_BUTTON, "Çapraz Tasarımı")
        if button:
            return button[0]
        j.click_at(tab)
        return None
    return j.wait_for("\"Çapraz\" sayfası", shown)


def open_designer(p, preview):
    j.press_opening(show_cross_page(preview))
    return p.window("Çapraz Tasarımı")


def items(window, list_name):
    lst = j.find(window, pyatspi.ROLE_LIST, list_name)
    return [j.name_of(i) for i in j.find_all(lst, pyatspi.ROLE_LIST_ITEM)]


def choose(window, list_name, *names):
    """Clicks the item with one of the names in the list, and waits until it is chosen."""
    lst = j.find(window, pyatspi.ROLE_LIST, list_name)
    item = j.wait_for("\"%s\" listesinde %s" % (list_name, "/".join(names)),
                      lambda: [i for i in j.find_all(lst, pyatspi.ROLE_LIST_ITEM) if j.name_of(i) in names][0])
    j.click_at(item)
    j.wait_for("%s seçili" % j.name_of(item), lambda: item.getState().contains(pyatspi.STATE_SELECTED))


def main():
    p, main_window = j.report_tool_over_product_list("Raporla")
    preview = run_report(p)

    designer = open_designer(p, preview)
    j.check_looks(designer)
    choose(designer, "Alanlar", "GRUP", "Grup")
    j.press(j.enabled_button(designer, "Satırlara Ekle"))
    j.wait_for("satırlarda GRUP", lambda: items(designer, "Satır Alanları") in (["GRUP"], ["Grup"]))
    choose(designer, "Alanlar", "SATISKDV", "Satış KDV", "Satışkdv")
    j.press(j.enabled_button(designer, "Verilere Ekle"))
    j.wait_for("değerlerde KDV toplamı", lambda: len(items(designer, "Veri Alanları")) == 1 and
               items(designer, "Veri Alanları")[0].endswith("(Toplam)"))
    j.press(j.enabled_button(designer, "Uygula"))
    # The cross table stands built behind the designer.
    j.wait_for("gruplara göre KDV toplamları %s" % EXPECTED,
               lambda: all(cross_table(preview).get(k) == v for k, v in EXPECTED.items()))
    j.press(j.enabled_button(designer, "Tamam"))
    p.window_gone(designer)

    # Opened again, the designer shows the design it made.
    again = open_designer(p, preview)
    j.check(items(again, "Satır Alanları") in (["GRUP"], ["Grup"]),
            "satır alanları kalmadı: %s" % items(again, "Satır Alanları"))
    j.check([i for i in items(again, "Veri Alanları") if i.endswith("(Toplam)")],
            "veri alanı kalmadı: %s" % items(again, "Veri Alanları"))
    j.press(j.enabled_button(again, "Vazgeç"))
    p.window_gone(again)

    # The report run again reads the saved design: the same cross table.
    # Closed as a person closes a window (its "Kapat" lies in the tool bar's overflow).
    j.click_at(j.find(preview, pyatspi.ROLE_TABLE, "Çapraz Tablo"))
    j.keys("alt+F4")
    p.window_gone(preview)
    j.press_opening(j.enabled_button(main_window, "Raporla"))
    second = run_report(p)
    show_cross_page(second)
    j.wait_for("kaydedilen tasarımla aynı toplamlar",
               lambda: all(cross_table(second).get(k) == v for k, v in EXPECTED.items()))
    j.check_looks(second)


j.run(main)

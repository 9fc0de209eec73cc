"""The standard list form over the demo company's products, as a person filters it:
typing in the filter box under a column narrows the rows when Enter is pressed and
again when the box is left with Tab; a click on a heading sorts by it; the column
headings are captions, not field names, and the window fits the screen."""
import pyatspi

import journey as j


def main():
    folder, exe = j.demo_folder("ordivex-grid-demo")
    p = j.start(exe, cwd=folder)
    form = p.window("Stok Kartları")
    grid = j.find(form, pyatspi.ROLE_TABLE, what="stok listesi")
    all_rows = j.wait_for("stok satırları", lambda: j.table_rows(grid))
    names = j.column_values(grid, "Adı", "ADI")
    j.check(names.count("Köfte") == 1 and all_rows > 1, "demo ürünleri: %s" % names)

    def name_box():
        head = grid.queryTable().getColumnHeader(j.column_index(grid, "Adı", "ADI"))
        return j.text_under(form, head)

    # Typing in the box under "Adı" and pressing Enter filters.
    box = j.wait_for("\"Adı\" sütununun filtre kutusu", name_box)
    j.enter_text(box, "Köfte")
    j.keys("Return")
    j.wait_for("yalnız \"Köfte\" satırı (Enter ile)", lambda: j.column_values(grid, "Adı", "ADI") == ["Köfte"])

    # Emptying the box and leaving it with Tab shows every row again.
    j.focus(box)
    j.keys("ctrl+a", "BackSpace", "Tab")
    j.wait_for("bütün satırlar (kutudan Tab ile çıkınca)", lambda: j.table_rows(grid) == all_rows)

    # Typing and leaving with Tab filters too.
    j.enter_text(box, "Ayran")
    j.keys("Tab")
    j.wait_for("yalnız \"Ayran\" satırı (Tab ile)", lambda: j.column_values(grid, "Adı", "ADI") == ["Ayran"])

    # A click on the heading sorts the list by it, in Turkish alphabetical order.
    j.focus(box)
    j.keys("ctrl+a", "BackSpace", "Tab")
    j.wait_for("bütün satırlar yine", lambda: j.table_rows(grid) == all_rows)
    head = grid.queryTable().getColumnHeader(j.column_index(grid, "Adı", "ADI"))
    j.click_at(head)
    alphabet = "abcçdefgğhıijklmnoöprsştuüvyz"
    turkish = sorted(names, key=lambda n: [alphabet.find(c) if c in alphabet else 100 + ord(c)
                                           for c in n.replace("I", "ı").replace("İ", "i").lower()])
    j.wait_for("\"Adı\" sırasıyla satırlar: %s" % turkish, lambda: j.column_values(grid, "Adı", "ADI") == turkish)

    heads = j.table_headers(grid)
    for raw in ("STOKID", "ADI", "GRUP", "SATISKDV", "HYERI"):
        j.check(raw not in heads, "başlıkta alan adı %s: %s" % (raw, heads))
    j.check_looks(form)


j.run(main)

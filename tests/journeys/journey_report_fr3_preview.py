"""A report in its ".fr3" output, as a person looks at it: "4- Dinamik (Lazer)" in
"Raporu Yenile" opens the preview on its "Fast-Report" page, whose page buttons and
zoom speak Turkish and page through the report, and "PDF" writes the report to the
file named in the chooser, and "Yazdır" sends it to the printer queue named (of a
private printer server); every window met fits the screen and shows no English
word."""
import os

import pyatspi

import journey as j


def main():
    # The printer server for "Yazdır", where one can run.
    cups = None if j.PrivateCups.unavailable() else j.PrivateCups(["RAPOR"])
    try:
        journey(cups)
    finally:
        if cups:
            cups.stop()


def journey(cups):
    folder, exe = j.demo_folder("ordivex-report-tool")
    p = j.start(exe, ["--level", "5"], cwd=folder, env=cups.env if cups else None)
    main_window = p.window("Raporlama Aracı")
    j.check_looks(main_window)

    j.select_in_tree(main_window, "Stok Raporları", "Ürün Listesi")
    j.press_opening(j.enabled_button(main_window, "Raporla"))

    dialog = p.window("Raporu Yenile")
    j.check_looks(dialog)
    j.press(j.find(dialog, pyatspi.ROLE_RADIO_BUTTON, "4- Dinamik (Lazer)"))
    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Raporla"))

    preview = p.window("Ürün Listesi")
    first = j.find(preview, pyatspi.ROLE_PUSH_BUTTON, "İlk sayfa")
    for name in ("Önceki sayfa", "Sonraki sayfa", "Son sayfa"):
        j.find(preview, pyatspi.ROLE_PUSH_BUTTON, name)
    zoom = j.find(preview, pyatspi.ROLE_COMBO_BOX, lambda n: n.endswith("%"), what="yakınlaştırma kutusu")
    items = [j.name_of(c) for c in j.find_all(zoom, None, None, visible=False, into_cells=True)]
    for wanted in ("Sayfa Genişliği", "Tam Sayfa"):
        j.check(wanted in items, "yakınlaştırmada \"%s\" yok: %s" % (wanted, items))
    page = j.find(preview, pyatspi.ROLE_SPIN_BUTTON, lambda n: True, what="sayfa numarası")
    j.wait_for("ilk sayfa gösteriliyor", lambda: page.queryValue().currentValue == 1)
    count = j.find(preview, pyatspi.ROLE_LABEL, lambda n: n.startswith("/ "), what="sayfa sayısı")
    pages = int(j.name_of(count)[2:])
    last = j.find(preview, pyatspi.ROLE_PUSH_BUTTON, "Son sayfa")
    enabled = last.getState().contains(pyatspi.STATE_ENABLED)
    j.check(enabled == (pages > 1), "%d sayfada \"Son sayfa\" %s" % (pages, "açık" if enabled else "kapalı"))
    if pages > 1:
        j.press(last)
        j.wait_for("son sayfa gösteriliyor", lambda: page.queryValue().currentValue == pages)
        j.press(first)
        j.wait_for("yine ilk sayfa", lambda: page.queryValue().currentValue == 1)

    j.press(j.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Kapat"))
    p.window_gone(dialog)
    j.check_looks(preview)

    # "PDF": the file chooser asks for a name; the file written is a PDF of the report.
    target = os.path.join(folder, "urunler.pdf")
    j.press_opening(j.enabled_button(preview, "PDF"))
    chooser = p.window("PDF")
    j.check_looks(chooser)
    name_box = j.wait_for("dosya adı kutusu", lambda: [t for t in j.find_all(chooser, pyatspi.ROLE_TEXT)
                                                        if t.getState().contains(pyatspi.STATE_FOCUSED)][0])
    j.enter_text(name_box, target)
    j.keys("Return")
    j.wait_for("yazılmış PDF dosyası", lambda: os.path.exists(target) and open(target, "rb").read(5) == b"%PDF-"
               and os.path.getsize(target) > 1000)

    # "Yazdır": the printer asked for, the report goes to that queue as one job.
    if not cups:
        print("Yazdır adımı atlandı: %s" % j.PrivateCups.unavailable())
        return
    j.press_opening(j.enabled_button(preview, "Yazdır"))
    ask = p.window("Yazdır")
    # The server's only queue is its default: the chooser offers it first.
    printers = j.find(ask, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="yazıcı seçimi")
    j.wait_for("seçili yazıcı RAPOR", lambda: j.name_of(printers) == "RAPOR")
    j.press(j.enabled_button(ask, "Tamam"))
    j.wait_for("RAPOR kuyruğunda raporun işi", lambda: [job for job in cups.received("RAPOR") if len(job) > 1000])


j.run(main)

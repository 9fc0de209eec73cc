"""Every further window a person opens from the reporting tool and the list form,
walked for its size and language: the reporting tool at level 0 and its design window
("Rapor Düzenle" at level 5), and the windows the report's preview opens for printing,
mail, page set-up and its saved views. Each must lie
on the 1280x800 screen with all its buttons and show no English word of the program's
own."""
import pyatspi

import journey as j


def main():
    seen = []
    # The reporting tool as a user of level 0 sees it.
    folder, exe = j.demo_folder("ordivex-report-tool")
    tool = j.start(exe, ["--level", "0"], cwd=folder, name="rapor-0")
    w = tool.window("Raporlama Aracı")
    j.check_looks(w)
    seen.append("Raporlama Aracı (seviye 0)")
    tool.stop()

    # At level 5 the report's design window.
    tool = j.start(exe, ["--level", "5"], cwd=folder, name="rapor-5")
    w = tool.window("Raporlama Aracı")
    j.select_in_tree(w, "Stok Raporları", "Ürün Listesi")
    j.press_opening(j.find(w, pyatspi.ROLE_PUSH_BUTTON, "Rapor Düzenle"))
    design = j.wait_for("tasarım penceresi",
                        lambda: ([x for x in tool.windows() if x != w and j.name_of(x).startswith("Raporlama Aracı")]
                                 or [None])[0])
    j.check_looks(design)
    seen.append("Raporlama Aracı, tasarım")
    tool.stop()

    # The windows the report's preview opens: each is looked at and closed with Escape.
    tool = j.start(exe, ["--level", "5"], cwd=folder, name="rapor-5c")
    w = tool.window("Raporlama Aracı")
    j.select_in_tree(w, "Stok Raporları", "Ürün Listesi")
    preview = j.product_list_grid(tool, w)
    seen.append("Ürün Listesi (önizleme)")
    for command in ("Yazdır", "Mail Gönder", "Sayfa Ayarları", "Görünümü Kaydet"):
        j.press_opening(j.enabled_button(preview, command))
        opened = j.wait_for("\"%s\" ile açılan pencere" % command,
                            lambda: [x for x in tool.windows() if j.name_of(x) not in ("Ürün Listesi", "Raporlama Aracı")
                                     and not j.name_of(x).startswith("Lütfen Bekleyiniz")][0])
        j.check_looks(opened)
        seen.append("%s (%s)" % (j.name_of(opened), command))
        # Escape closes a dialog; a message box is closed with its "Tamam".
        j.keys("Escape")
        try:
            tool.window_gone(opened, limit=15)
        except j.JourneyFailure:
            j.press(j.enabled_button(opened, "Tamam"))
            tool.window_gone(opened)
        j.wait_for("önizleme yine tek başına",
                   lambda: [j.name_of(x) for x in tool.windows() if j.name_of(x) != "Raporlama Aracı"] == ["Ürün Listesi"])
    tool.stop()

    print("Bakılan pencereler: %s" % ", ".join(seen))


j.run(main)

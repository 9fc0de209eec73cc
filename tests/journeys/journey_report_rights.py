"""The reporting tool's "Yetkilendirme" as a person of level 5 opens it over a report:
the rights list opens with its grid of the report's rights (a setup database made
before it had no table for the list's form rows, and the window was a raw "no such
table: FORMLAR"); it fits the screen and speaks Turkish."""
import pyatspi

import journey as j


def main():
    p, _ = j.report_tool_over_product_list("Yetkilendirme")
    rights = p.window(lambda t: t not in ("Raporlama Aracı", "") and not t.startswith("Lütfen Bekleyiniz"))
    j.check(j.name_of(rights) == "Rapor Yetkileri", "açılan pencere: \"%s\"" % j.name_of(rights))
    j.check(not j.find_all(rights, pyatspi.ROLE_LABEL, lambda n: "no such" in n.lower() or "FORMLAR" in n),
            "ham veri tabanı hatası: %s" % j.outline(rights))
    j.find(rights, pyatspi.ROLE_TABLE, what="yetki listesi")
    j.check_looks(rights)


j.run(main)

"""The scanner window as the person at the till uses it: stop and start scanning,
change the period, and the warning window a failing tick brings up (here no printer
server answers, so every ticket fails) with its Turkish title, while the log list and
the last-scan time go on."""
import datetime
import os
import time

import pyatspi

import journey as j


def main():
    folder, exe = j.demo_folder("ordivex")
    # A printer server that is not there: every ticket of a tick fails.
    p = j.start(exe, cwd=folder, env={"CUPS_SERVER": os.path.join(folder, "cups-yok.sock")})
    window = p.window(lambda t: t.startswith("Zenkora"))
    button = j.find(window, pyatspi.ROLE_PUSH_BUTTON, "Taramayı DURDUR")

    # Stop, choose a period of 5 seconds, start again.
    j.press(button)
    j.wait_for("\"Taramayı BAŞLAT\"", lambda: j.name_of(button) == "Taramayı BAŞLAT")
    period = j.find(window, pyatspi.ROLE_COMBO_BOX, lambda n: True, what="tarama periyodu kutusu")
    box = (j.find_all(period, pyatspi.ROLE_TEXT) or [period])[0]
    j.focus(box)
    j.keys("ctrl+a")
    j.type_text("5")
    j.press(button)
    j.wait_for("\"Taramayı DURDUR\"", lambda: j.name_of(button) == "Taramayı DURDUR")

    # The failing tick: a warning window beside the scanner, titled in Turkish, whose
    # text names what failed; the scan goes on and the log list says the same.
    warning = p.window(lambda t: t not in ("", j.name_of(window)))
    title = j.name_of(warning)
    j.check("Message" not in title and "ZEZA" not in title, "uyarı penceresinin başlığı: \"%s\"" % title)
    # The log list: the large text under the controls.
    log = j.wait_for("tarama listesi", lambda: max(j.find_all(window, pyatspi.ROLE_TEXT),
                                                   key=lambda t: j.extents(t)[2] * j.extents(t)[3]))

    def log_text():
        return log.queryText().getText(0, -1)

    j.wait_for("tarama listesinde bir hata satırı", lambda: log_text().strip())
    # The warning's icon stands whole left of its text, not half under it.
    message = j.find(warning, pyatspi.ROLE_LABEL, lambda n: "Yazıcı" in n, what="uyarının metni")
    mx = j.extents(message)[0]
    icons = [a for a in j.find_all(warning, pyatspi.ROLE_LABEL, "") + j.find_all(warning, pyatspi.ROLE_IMAGE)
             if j.extents(a)[2] > 0 and j.extents(a)[0] < mx]
    j.check(icons, "uyarının simgesi yok")
    for icon in icons:
        x, _, w, _ = j.extents(icon)
        j.check(x + w <= mx, "simge metnin altına giriyor: simge %d-%d, metin %d'den" % (x, x + w, mx))
    words = j.english_words(warning)
    j.check(not words, "uyarı penceresinde İngilizce: %s" % words)
    problems = j.check_fits(warning) + j.check_fits(window)
    j.check(not problems, problems)

    # Ticks keep coming while the warning is open, at the period chosen: 5 seconds,
    # not the 15 of the start (the shortest gap between ticks tells, whatever the load
    # delayed).
    def tick_times():
        times = []
        for line in log_text().splitlines():
            if line.endswith(": Taranıyor"):
                times.append(datetime.datetime.strptime(line[:19], "%d.%m.%Y %H:%M:%S"))
        return sorted(times)

    j.wait_for("üç tarama", lambda: len(tick_times()) >= 3)
    times = tick_times()
    gap = min((b - a).total_seconds() for a, b in zip(times, times[1:]))
    j.check(gap < 12, "taramalar arası en kısa süre %d s; seçilen periyot 5 s" % gap)
    # ... and none once scanning is stopped.
    j.press(button)
    j.wait_for("\"Taramayı BAŞLAT\"", lambda: j.name_of(button) == "Taramayı BAŞLAT")
    time.sleep(2)  # a tick already under way ends
    stopped = log_text()
    time.sleep(12)  # more than two periods
    j.check(log_text() == stopped, "durdurulmuş tarama yine tarıyor")


j.run(main)

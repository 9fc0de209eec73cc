"""A call to a slow web service cancelled by the person while the program's windows go
on painting: the report tool's "--merkez-servis URL" window asks a service on this
machine (started here, answering nothing until the journey ends) for the standard
report designs; the wait form shows with "İptal", the window's clock keeps moving on
the screen while the call waits, "İptal" ends the wait at once, and the window says the
call was cancelled."""
import http.server
import subprocess
import threading
import time

import pyatspi

import journey as j


class SlowService:
    """An HTTP server on 127.0.0.1 that takes every request and answers only when
    released."""

    def __init__(self):
        self.release = threading.Event()
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                outer.requests.append((self.path, self.headers.get("SOAPAction"), body))
                outer.release.wait(j.LIMIT * 5)
                try:
                    self.send_response(500)
                    self.end_headers()
                except OSError:
                    pass  # the caller went away, as it should

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/DorsaWs/DorsaServis.asmx" % self.server.server_address[1]

    def stop(self):
        self.release.set()
        self.server.shutdown()


def picture_of(acc):
    """The pixels the X server shows where acc lies."""
    x, y, w, h = j.extents(acc)
    return subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"],
                          capture_output=True, check=True, timeout=j.LIMIT).stdout


def label_starting(window, start):
    return (j.find_all(window, pyatspi.ROLE_LABEL, lambda n: n.startswith(start)) or [None])[0]


def main():
    service = SlowService()
    try:
        folder, exe = j.demo_folder("ordivex-report-tool")
        p = j.start(exe, ["--merkez-servis", service.url], cwd=folder)
        window = p.window("Merkez Servis")
        clock = j.wait_for("saat", lambda: label_starting(window, "Geçen süre:"))
        j.press_opening(j.enabled_button(window, "Standart Raporları Getir"))

        waiting = j.wait_for("\"İptal\" düğmeli bekleme penceresi",
                             lambda: [w for w in p.windows() if j.find_all(w, pyatspi.ROLE_PUSH_BUTTON, "İptal")][0])
        j.wait_for("servise giden istek", lambda: service.requests)
        _, action, body = service.requests[0]
        j.check(b"StdReports_Get" in body, "istek: %r %r" % (action, body[:300]))
        j.check(j.name_of(label_starting(window, "Sonuç:")) == "Sonuç: bekleniyor", "sonuç beklenmiyor")

        # While the call waits, the clock moves, in the tree and on the screen.
        shown = [(j.name_of(clock), picture_of(clock))]
        try:
            j.wait_for("saatin üç kez ilerlemesi ve ekranda çizilmesi", lambda: (
                shown.append((j.name_of(clock), picture_of(clock))) or
                len({t for t, _ in shown}) >= 4 and len({pic for _, pic in shown}) >= 4))
        except j.JourneyFailure as e:
            raise j.JourneyFailure("%s: saatin metinleri %s, %d ayrı resim" % (
                e, sorted({t for t, _ in shown}), len({pic for _, pic in shown}))) from None
        j.check(j.showing(waiting), "bekleme penceresi kapandı")

        asked = time.monotonic()
        j.press(j.enabled_button(waiting, "İptal"))
        outcome = j.wait_for("iptal sonucu", lambda: label_starting(window, "Sonuç: Kullanıcı İsteği İle İptal Edildi."))
        p.window_gone(waiting)
        j.check(time.monotonic() - asked < j.LIMIT / 2, "iptal geç işledi")
        j.check(not service.release.is_set(), "servis cevap vermişti")
        j.check(j.name_of(outcome) == "Sonuç: Kullanıcı İsteği İle İptal Edildi.", j.name_of(outcome))
        j.check_looks(window)
    finally:
        service.stop()


j.run(main)

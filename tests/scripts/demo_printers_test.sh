#!/usr/bin/env bash
# The demo's printers: two demos started at once on one machine each get their own
# private CUPS server and free ports, every queue is ready when the start returns, and a
# job sent to a queue arrives in that demo's ticket folder and nowhere else. Three rounds,
# so that a start racing its scheduler shows up; run while the rest of the suite loads
# the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "the private CUPS server needs root: skipped"
  exit 77
fi
work=$(mktemp -d)
chmod 0755 "$work"   # the print server's backends run as lp and must reach the spool
trap 'for d in "$work"/a "$work"/b; do bash "$root/scripts/demo-printers" stop "$d" 2>/dev/null || true; done; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for round in 1 2 3; do
  for d in a b; do
    ( bash "$root/scripts/demo-printers" start "$work/$d" MUTFAK KASA > "$work/$d.env" 2> "$work/$d.err";
      echo $? > "$work/$d.rc" ) &
  done
  wait
  for d in a b; do
    [ "$(cat "$work/$d.rc")" = 0 ] || fail "round $round: start $d failed: $(cat "$work/$d.err")"
    grep -qx "export CUPS_SERVER=$work/$d/cups/cups.sock" "$work/$d.env" || fail "round $round: $d printed $(cat "$work/$d.env")"
    # Ready means ready: no waiting here before the first job.
    for q in MUTFAK KASA; do
      LC_ALL=C CUPS_SERVER="$work/$d/cups/cups.sock" lpstat -a "$q" | grep -q "^$q accepting" \
        || fail "round $round: $d/$q not accepting"
    done
    printf 'ticket %s %s\n' "$d" "$round" > "$work/$d.txt"
    CUPS_SERVER="$work/$d/cups/cups.sock" lp -d MUTFAK -o raw "$work/$d.txt" >/dev/null \
      || fail "round $round: job to $d/MUTFAK refused"
  done
  for d in a b; do
    got=""
    for _ in $(seq 1200); do
      got=$(cat "$work/$d"/tickets/MUTFAK/*.prn 2>/dev/null || true)
      [ -n "$got" ] && break
      sleep 0.1
    done
    [ "$got" = "ticket $d $round" ] || fail "round $round: $d/MUTFAK received '$got'"
    [ -z "$(ls "$work/$d/tickets/KASA")" ] || fail "round $round: $d/KASA received a job sent elsewhere"
    rm -f "$work/$d"/tickets/MUTFAK/*.prn
  done
  ports_a=$(cut -d= -f2 "$work/a/cups/ports" | sort)
  ports_b=$(cut -d= -f2 "$work/b/cups/ports" | sort)
  [ -z "$(comm -12 <(echo "$ports_a") <(echo "$ports_b"))" ] || fail "round $round: the demos share a port"
  for d in a b; do
    pid=$(cat "$work/$d/cups/cupsd.pid")
    bash "$root/scripts/demo-printers" stop "$work/$d"
    ! kill -0 "$pid" 2>/dev/null || fail "round $round: $d's scheduler still runs after stop"
  done
done
echo "ok: three rounds of two demos"

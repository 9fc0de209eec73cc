#!/usr/bin/python3
"""Writes solar_new_years.txt: for each solar year 1300 to 1501, the Gregorian date of
its first day (1 Farvardin), as the official Iranian calendar has it.

The reference is Debian's python3-convertdate, whose Persian calendar begins each year
on the day of the March equinox reckoned at the Tehran meridian (an astronomical
computation, not an arithmetic rule). With the year starts fixed, every day follows:
months 1-6 have 31 days, 7-11 have 30, the twelfth ends the day before the next year.

    /usr/bin/python3 tests/core/data/solar_new_years.py > tests/core/data/solar_new_years.txt

Running it takes about a minute.
"""
from convertdate import persian

FIRST, LAST = 1300, 1501

print("# solar year, Gregorian date of 1 Farvardin (python3-convertdate, astronomical)")
for year in range(FIRST, LAST + 1):
    y, m, d = persian.to_gregorian(year, 1, 1)
    print(f"{year} {y:04d}-{m:02d}-{d:02d}")

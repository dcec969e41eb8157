# Prints, for the last and first days of every year from 1 to 9999 and for
# every 97th day between, the weekday (Monday 0), the ISO year and week, the
# Monday of that ISO week, the days from 1970-01-01 and the ISO text, one
# date a line; then, for every year from 1000 on, whether week 53 exists.
import datetime
import sys

EPOCH = datetime.date(1970, 1, 1).toordinal()
out = []


def emit(d):
    iy, iw, _ = d.isocalendar()
    monday = datetime.date.fromisocalendar(iy, iw, 1)
    out.append("D %d %d %d %d %d %d %d %d %d %d %s" % (
        d.year, d.month, d.day, d.weekday(), iy, iw, monday.year, monday.month, monday.day,
        d.toordinal() - EPOCH, d.isoformat()))


for year in range(1, 10000):
    for day in range(1, 11):
        emit(datetime.date(year, 1, day))
    for day in range(20, 32):
        emit(datetime.date(year, 12, day))
last = datetime.date(9999, 12, 31).toordinal()
for ordinal in range(1, last + 1, 97):
    emit(datetime.date.fromordinal(ordinal))
for year in range(1000, 10000):
    try:
        datetime.date.fromisocalendar(year, 53, 1)
        out.append("W %d 1" % year)
    except ValueError:
        out.append("W %d 0" % year)
sys.stdout.write("\n".join(out) + "\n")

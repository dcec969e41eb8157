# The month grid of a Monday-first calendar from python3's calendar and
# datetime: for every month from 1583 to 2100 the six ISO week numbers of
# the rows and the 42 day numbers, then which days a date calendar with
# limits and a 3-day step allows, and which weeks a week calendar with a
# 2-week step allows.
import calendar
import datetime
import sys

cal = calendar.Calendar(0)
low = datetime.date(1700, 3, 15)
high = datetime.date(2050, 10, 20)
epoch = datetime.date(1970, 1, 1)
week_epoch = datetime.date(1969, 12, 29)  # the Monday of 1970-W01
out = []
for year in range(1583, 2101):
    for month in range(1, 13):
        first = cal.monthdatescalendar(year, month)[0][0]
        days = [first + datetime.timedelta(days=k) for k in range(42)]
        weeks = [days[7 * r].isocalendar()[1] for r in range(6)]
        out.append("M %d %d %s %s" % (year, month, " ".join(map(str, weeks)),
                                       " ".join(str(d.day) for d in days)))
        if (year, month) < (low.year, low.month) or (year, month) > (high.year, high.month):
            continue
        allowed = ["1" if d.month == month and low <= d <= high and (d - epoch).days % 3 == 0 else "0"
                   for d in days]
        rows = []
        for r in range(6):
            monday = days[7 * r]
            sunday = monday + datetime.timedelta(days=6)
            ok = sunday >= low and monday <= high and ((monday - week_epoch).days // 7) % 2 == 0
            rows.append("1" if ok else "0")
        out.append("A %d %d %s %s" % (year, month, "".join(allowed), "".join(rows)))
sys.stdout.write("\n".join(out) + "\n")

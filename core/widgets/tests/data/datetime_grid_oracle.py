# The time grid of each day under a date-time step, from python3's
# datetime: for steps of 36 hours, 90 minutes and 7 seconds from bases
# in 2009, every day of June and July 2009 with its first grid point's
# time of day, or "none" when no point falls on the day.
import datetime
import math
import sys

cases = [
    (datetime.datetime(2009, 6, 15), datetime.timedelta(hours=36)),
    (datetime.datetime(2009, 6, 15, 0, 20), datetime.timedelta(minutes=90)),
    (datetime.datetime(2009, 1, 1, 0, 0, 3), datetime.timedelta(seconds=7)),
]
out = []
epoch = datetime.datetime(1970, 1, 1)
for index, (base, step) in enumerate(cases):
    day = datetime.date(2009, 6, 1)
    while day <= datetime.date(2009, 7, 31):
        start = datetime.datetime(day.year, day.month, day.day)
        k = math.ceil((start - base) / step)
        point = base + k * step
        offset = point - start
        shown = "none" if offset >= datetime.timedelta(days=1) else point.strftime("%H:%M:%S")
        out.append("%d %s %d %d %s" % (index, day.isoformat(), (base - epoch) // datetime.timedelta(milliseconds=1),
                                       step // datetime.timedelta(milliseconds=1), shown))
        day += datetime.timedelta(days=1)
sys.stdout.write("\n".join(out) + "\n")

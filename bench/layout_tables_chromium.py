# The job of bench/layout_tables.cpp in headless chromium: the same
# 500-row by 20-column table (column spans every tenth row, row spans every
# 25th, two percentage columns, cells holding inline blocks of the same
# minimum and maximum widths), in auto and fixed layout, timed inside the
# page: the first layout (the table shown after load, offsetHeight read)
# and a relayout after the container changes from 800 to 600 px, median of
# 7. Prints both per 1,000 cells. Run with /usr/bin/python3.
import os
import re
import subprocess
import sys
import tempfile

ROWS, COLUMNS = 500, 20


def rows():
    covered = [0] * COLUMNS
    out = []
    for r in range(ROWS):
        row = []
        c = 0
        while c < COLUMNS:
            if covered[c] > 0:
                c += 1
                continue
            minimum = 20 + (r * 7 + c * 13) % 60
            maximum = minimum + (r * 11 + c * 5) % 200
            colspan = 2 if r % 10 == 0 and c % 4 == 2 else 1
            rowspan = 3 if r % 25 == 0 and c == 5 else 1
            width = "10%" if (r, c) == (0, 0) else "15%" if (r, c) == (0, 1) else ""
            for k in range(c, min(c + colspan, COLUMNS)):
                covered[k] = rowspan
            row.append((colspan, rowspan, width, minimum, maximum))
            c += colspan
        covered = [x - 1 if x > 0 else 0 for x in covered]
        out.append(row)
    return out


def table_html(layout):
    parts = ['<table style="border-spacing:2px 0;table-layout:%s;%s">'
             % (layout, "width:100%" if layout == "fixed" else "")]
    for row in rows():
        parts.append("<tr>")
        for colspan, rowspan, width, minimum, maximum in row:
            style = ' style="width:%s"' % width if width else ""
            rest = maximum - minimum
            blocks = '<i style="width:%dpx"></i>' % minimum
            if rest:
                blocks += ' <i style="width:%dpx"></i>' % rest
            parts.append('<td colspan=%d rowspan=%d%s>%s</td>' % (colspan, rowspan, style, blocks))
        parts.append("</tr>")
    parts.append("</table>")
    return "".join(parts)


PAGE = """<!DOCTYPE html><html><head><style>
body{margin:0} #c{width:800px} table{font-size:0} td{padding:0}
i{display:inline-block;height:2px}</style></head><body>
<div id=c style="display:none">%s</div><pre id=out></pre><script>
const c = document.getElementById("c");
const first = [], again = [];
for (let i = 0; i < 7; ++i) {
  c.style.display = "none"; c.style.width = "800px"; c.offsetHeight;
  let start = performance.now(); c.style.display = "block"; c.offsetHeight;
  first.push(performance.now() - start);
  start = performance.now(); c.style.width = "600px"; c.offsetHeight;
  again.push(performance.now() - start);
}
first.sort((a, b) => a - b); again.sort((a, b) => a - b);
const cells = document.querySelectorAll("td").length;
document.getElementById("out").textContent = "RESULT " + (first[3] * 1000 / cells).toFixed(3) +
  " " + (again[3] * 1000 / cells).toFixed(3) + " " + cells;
</script></body></html>"""

for layout in ("auto", "fixed"):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "page.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(PAGE % table_html(layout))
        result = subprocess.run(
            ["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
             "--user-data-dir=" + os.path.join(folder, "profile"), "--dump-dom", "file://" + path],
            capture_output=True, text=True, timeout=300)
        found = re.search(r"RESULT (\S+) (\S+) (\d+)", result.stdout)
        if not found:
            sys.exit("chromium gave no result: " + result.stderr[-500:])
        print("%s: first layout %s ms, relayout %s ms per 1,000 cells (%s cells)"
              % (layout, found.group(1), found.group(2), found.group(3)))

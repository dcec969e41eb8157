"""A reftest: NAME.html and NAME-ref.html paint the same pixel rows, and
something other than one flat colour.

run_reftest.py NIMBO_RENDER CASE.html"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_rows  # noqa: E402
import render_common  # noqa: E402


def main(tool, case):
    reference = case[:-len(".html")] + "-ref.html"
    with tempfile.TemporaryDirectory(prefix="nimbo-reftest-") as folder:
        images = []
        for page in (case, reference):
            out = os.path.join(folder, os.path.basename(page) + ".png")
            status, errors = render_common.render(tool, render_common.file_url(page), out)
            if status != 0:
                print("nimbo-render %s ended with %d\n%s" % (page, status, errors))
                return 1
            report = render_common.sanitizer_report(errors)
            if report:
                print("%s: %s" % (page, report))
                return 1
            images.append(png_rows.read_rows(out))
        (w, h, rows), (rw, rh, ref_rows) = images
        if (w, h) != (rw, rh):
            print("sizes differ: %dx%d and %dx%d" % (w, h, rw, rh))
            return 1
        if len({bytes(row[i:i + 3]) for row in rows for i in range(0, len(row), 3)}) < 2:
            print("%s paints one flat colour" % case)
            return 1
        for y, (a, b) in enumerate(zip(rows, ref_rows)):
            if a != b:
                print("%s: row %d differs from %s" % (case, y, reference))
                return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))

"""The Python documentation pages (Debian's python3.11-doc) as render test
pages: a run over every page without a crash, a time-out or a sanitizer
report, and a handful whose pixel rows must match committed checksums.

doc_pages.py sweep NIMBO_RENDER [--jobs N] [--budget SECONDS]
doc_pages.py checksums NIMBO_RENDER CHECKSUMS_FILE
doc_pages.py rewrite NIMBO_RENDER CHECKSUMS_FILE REVIEW_FOLDER"""
import concurrent.futures
import gzip
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_rows  # noqa: E402
import render_common  # noqa: E402

DOCS = "/usr/share/doc/python3.11/html"
SWEEP_MODES = (6, 0)
PAGE_TIMEOUT_MS = 120000


def docs_copy(folder):
    """A copy of the documentation with its compressed page unpacked."""
    if not os.path.isdir(DOCS):
        raise SystemExit("%s is missing: tools/setup installs python3.11-doc" % DOCS)
    copy = os.path.join(folder, "html")
    shutil.copytree(DOCS, copy, symlinks=False)
    for root, _, names in os.walk(copy):
        for name in names:
            if name.endswith(".html.gz"):
                packed = os.path.join(root, name)
                with gzip.open(packed, "rb") as source, open(packed[:-3], "wb") as target:
                    shutil.copyfileobj(source, target)
    return copy


def html_pages(copy):
    pages = []
    for root, _, names in os.walk(copy):
        pages += [os.path.relpath(os.path.join(root, n), copy) for n in names if n.endswith(".html")]
    return sorted(pages)


def sweep(tool, jobs, budget):
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="nimbo-docs-") as folder:
        copy = docs_copy(folder)
        runs = [(page, mode) for page in html_pages(copy) for mode in SWEEP_MODES]

        def one(run):
            page, mode = run
            if time.monotonic() - started > budget:
                return run, "not run: the time budget was spent"
            out = os.path.join(folder, "%s.%d.png" % (page.replace("/", "_"), mode))
            status, errors = render_common.render(tool, render_common.file_url(os.path.join(copy, page)),
                                                  out, ["--mode", str(mode)], PAGE_TIMEOUT_MS)
            if os.path.exists(out):
                os.remove(out)
            report = render_common.sanitizer_report(errors)
            if status != 0 or report:
                return run, "exit %d %s" % (status, report or errors.strip()[-300:])
            return run, None

        failed = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for (page, mode), problem in pool.map(one, runs):
                if problem:
                    failed.append("%s mode %d: %s" % (page, mode, problem))
        for line in failed:
            print(line)
        print("%d pages in %d modes in %.0f s" % (len(runs) // len(SWEEP_MODES), len(SWEEP_MODES),
                                                   time.monotonic() - started))
        print("%d passed, %d failed" % (len(runs) - len(failed), len(failed)))
        return 1 if failed else 0


def read_checksums(path):
    entries = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                page, width, height, digest = line.split()
                entries.append((page, int(width), int(height), digest))
    return entries


def render_twice(tool, copy, page, folder):
    """The page's checksum once two processes render it alike, else None,
    with the first image's path."""
    outs = [os.path.join(folder, "%s.%d.png" % (page.replace("/", "_"), i)) for i in (1, 2)]
    url = render_common.file_url(os.path.join(copy, page))
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda out: render_common.render(tool, url, out), outs))
    for status, errors in results:
        if status != 0 or render_common.sanitizer_report(errors):
            return None, "exit %d %s" % (status, errors.strip()[-300:])
    first, second = png_rows.checksum(outs[0]), png_rows.checksum(outs[1])
    if first != second:
        return None, "two runs painted differently"
    return first, outs[0]


def checksums(tool, path):
    failed = 0
    entries = read_checksums(path)
    with tempfile.TemporaryDirectory(prefix="nimbo-docs-") as folder:
        copy = docs_copy(folder)
        for page, width, height, digest in entries:
            got, detail = render_twice(tool, copy, page, folder)
            if got is None:
                print("%s: %s" % (page, detail))
                failed += 1
            elif got != (width, height, digest):
                print("%s: painted %d %d %s, committed %d %d %s (tools/render_checksums "
                      "rewrites them)" % ((page,) + got + (width, height, digest)))
                failed += 1
    print("%d passed, %d failed" % (len(entries) - failed, failed))
    return 1 if failed else 0


def rewrite(tool, path, review):
    os.makedirs(review, exist_ok=True)
    entries = read_checksums(path)
    lines = []
    with tempfile.TemporaryDirectory(prefix="nimbo-docs-") as folder:
        copy = docs_copy(folder)
        for page, _, _, _ in entries:
            got, detail = render_twice(tool, copy, page, folder)
            if got is None:
                print("%s: %s" % (page, detail))
                return 1
            shutil.copy(detail, os.path.join(review, page.replace("/", "_") + ".png"))
            lines.append("%s %d %d %s\n" % ((page,) + got))
    with open(path) as f:
        header = [line for line in f if line.startswith("#")]
    with open(path, "w") as f:
        f.writelines(header + lines)
    print("%d checksums written; the images are in %s" % (len(lines), review))
    return 0


def main(argv):
    if len(argv) >= 3 and argv[1] == "sweep":
        jobs, budget = max(1, (os.cpu_count() or 2) // 2), 1500
        rest = argv[3:]
        while rest:
            option, value = rest[0], rest[1]
            if option == "--jobs":
                jobs = int(value)
            elif option == "--budget":
                budget = int(value)
            rest = rest[2:]
        return sweep(argv[2], jobs, budget)
    if len(argv) == 4 and argv[1] == "checksums":
        return checksums(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "rewrite":
        return rewrite(argv[2], argv[3], argv[4])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

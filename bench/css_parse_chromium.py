# The job of bench/css_parse.cpp in headless chromium: the corpus the style
# tests read, joined as the benchmark joins it, given to
# CSSStyleSheet.replaceSync five times; prints the median time and the rule
# count. Run with /usr/bin/python3 from the source tree's top.
import json
import os
import subprocess
import sys
import tempfile

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parts = []
with open(os.path.join(top, "core/style/tests/data/corpus.txt"), encoding="utf-8") as listing:
    for path in listing:
        path = path.strip()
        if not path or path.startswith("#"):
            continue
        with open(path, "rb") as f:
            parts.append(f.read().decode("utf-8", "replace") + "\n")
text = "".join(parts)

page = """<!DOCTYPE html><pre id=out></pre><script>
const text = %s;
const times = [];
let rules = 0;
for (let i = 0; i < 5; ++i) {
  const sheet = new CSSStyleSheet();
  const start = performance.now();
  sheet.replaceSync(text);
  times.push(performance.now() - start);
  rules = sheet.cssRules.length;
}
times.sort((a, b) => a - b);
document.getElementById("out").textContent = "RESULT " + times[2].toFixed(1) + " ms " + rules + " rules";
</script>""" % json.dumps(text)

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "page.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)
    run = subprocess.run(["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                          "--user-data-dir=" + os.path.join(folder, "profile"), "--dump-dom",
                          "file://" + path], capture_output=True, text=True, timeout=120)
    at = run.stdout.find("RESULT")
    if at < 0:
        sys.exit("chromium gave no result")
    print(run.stdout[at:].split("<")[0].strip())

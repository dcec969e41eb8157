# Asks headless chromium which media query lists match inside iframes of the
# given sizes. Input: queries.txt (one list a line) and sizes.txt ("WxH" a
# line) in the folder given first. Output: one line a size, "WxH " and a
# 0 or 1 per query.
import json
import os
import subprocess
import sys
import tempfile

folder = sys.argv[1]
with open(os.path.join(folder, "queries.txt"), encoding="utf-8") as f:
    queries = [line.rstrip("\n") for line in f if line.strip()]
with open(os.path.join(folder, "sizes.txt"), encoding="utf-8") as f:
    sizes = [line.strip() for line in f if line.strip()]

page = """<!DOCTYPE html><html><head><style>
html, body { margin: 0; } iframe { border: 0; display: block; }
</style></head><body><pre id="out"></pre><script>
const queries = %s;
const sizes = %s;
const lines = [];
for (const size of sizes) {
  const [w, h] = size.split("x");
  const frame = document.createElement("iframe");
  frame.style.width = w + "px";
  frame.style.height = h + "px";
  document.body.appendChild(frame);
  const win = frame.contentWindow;
  win.document.open();
  win.document.write("<!DOCTYPE html><html><body style='margin:0'></body></html>");
  win.document.close();
  let bits = "";
  for (const q of queries) bits += win.matchMedia(q).matches ? "1" : "0";
  lines.push(size + " " + bits + " " + win.innerWidth + "x" + win.innerHeight);
  frame.remove();
}
document.getElementById("out").textContent = "RESULT\\n" + lines.join("\\n") + "\\nEND";
</script></body></html>""" % (json.dumps(queries), json.dumps(sizes))

path = os.path.abspath(os.path.join(folder, "page.html"))
with open(path, "w", encoding="utf-8") as f:
    f.write(page)

profile = tempfile.mkdtemp(dir=os.path.abspath(folder))
run = subprocess.run(
    ["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
     "--user-data-dir=" + profile, "--window-size=1024,768", "--dump-dom", "file://" + path],
    capture_output=True, text=True, timeout=90)
text = run.stdout
start = text.find("RESULT")
end = text.find("END", start)
if start < 0 or end < 0:
    sys.stderr.write(run.stderr[-2000:])
    sys.exit(1)
for line in text[start + len("RESULT"):end].strip().splitlines():
    print(line)

# Serves each page_<n>_<charset>.html of the folder to headless chromium,
# whose onload submits its form, and prints what each submission sent: one
# line a page, its number, method, path with query, Content-Type and body
# in hexadecimal, separated by tabs ("-" for a page that sent nothing).
import http.server
import os
import socketserver
import subprocess
import sys
import threading

folder = sys.argv[1]
pages = {}
for name in os.listdir(folder):
    if name.startswith("page_") and name.endswith(".html"):
        number, charset = name[5:-5].split("_", 1)
        with open(os.path.join(folder, name), "rb") as page:
            pages[number] = (charset, page.read())
recorded = {}


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self, body):
        number = self.path.split("/")[2].split("?")[0]
        recorded[number] = {"method": self.command, "path": self.path,
                            "type": self.headers.get("Content-Type", ""),
                            "body": body.hex()}
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        self.wfile.write(b"done")

    def do_GET(self):
        if self.path.startswith("/submit/"):
            return self.record(b"")
        number = self.path.strip("/").split("/")[-1]
        if number not in pages:
            self.send_response(404)
            self.end_headers()
            return
        charset, text = pages[number]
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=" + charset)
        self.end_headers()
        self.wfile.write(text)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.record(self.rfile.read(length))


# A connection of its own thread each: a connection chromium opens ahead
# and leaves silent must not hold the page's or the form's request back.
socketserver.ThreadingTCPServer.daemon_threads = True
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
for number in sorted(pages, key=int):
    argv = ["/usr/bin/chromium", "--headless", "--disable-gpu", "--disable-background-networking",
            "--user-data-dir=" + os.path.join(folder, "profile_" + number), "--virtual-time-budget=3000",
            "--dump-dom", "http://127.0.0.1:%d/page/%s" % (port, number)]
    if os.geteuid() == 0:
        argv.insert(2, "--no-sandbox")
    subprocess.run(argv, capture_output=True, timeout=60, check=True)
    sent = recorded.get(number)
    if sent is None:
        print(number + "\t-")
    else:
        print("\t".join([number, sent["method"], sent["path"], sent["type"], sent["body"] or "-"]))
server.shutdown()

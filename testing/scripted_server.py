# A scripted HTTP peer: connection i (in accept order) plays script i of
# scenario.json; later connections are closed at once. Every chunk of the
# request bytes is recorded in arrivals.txt as "connection ms hex", the
# client's close as "connection ms -" and the end of each send step as
# "connection ms >", ms counted from the start. With cert.pem and key.pem
# in the folder each connection speaks TLS (1.0 and later, any suite); a
# close then sends no close_notify, as a cut connection does.
import json, os, socket, ssl, struct, sys, threading, time

port, folder = int(sys.argv[1]), sys.argv[2]
scripts = json.load(open(os.path.join(folder, "scenario.json")))
if isinstance(scripts, dict):  # the FTP mode, scripted_ftp.py beside this file
    import scripted_ftp
    scripted_ftp.run(port, folder, scripts["ftp"])
start = time.monotonic()
log_lock = threading.Lock()
log = open(os.path.join(folder, "arrivals.txt"), "w")
tls = None
if os.path.exists(os.path.join(folder, "cert.pem")):
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.minimum_version = ssl.TLSVersion.TLSv1
    tls.set_ciphers("ALL:@SECLEVEL=0")
    tls.load_cert_chain(os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem"))


def record(index, data, mark=None):
    with log_lock:
        ms = int((time.monotonic() - start) * 1000)
        log.write("%d %d %s\n" % (index, ms, mark or (data.hex() if data else "-")))
        log.flush()


class Reader:
    def __init__(self, conn, index):
        self.conn, self.index, self.held, self.closed = conn, index, b"", False

    def more(self):
        data = self.conn.recv(65536)
        record(self.index, data)
        if not data:
            self.closed = True
        self.held += data
        return bool(data)

    def take(self, n):
        while len(self.held) < n and self.more():
            pass
        got, self.held = self.held[:n], self.held[n:]
        return got

    def until(self, text):
        while text not in self.held and self.more():
            pass
        at = self.held.find(text)
        if at < 0:
            got, self.held = self.held, b""
            return got
        return self.take(at + len(text))

    def request(self):
        head = self.until(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip() or 0)
        self.take(length)

    def drain(self):
        while not self.closed and self.more():
            pass


def play(conn, index):
    try:
        if tls:
            conn = tls.wrap_socket(conn, server_side=True)
    except (OSError, ssl.SSLError):
        conn.close()
        return
    reader = Reader(conn, index)
    try:
        for step in scripts[index]:
            kind = step["kind"]
            if kind == "request":
                reader.request()
            elif kind == "read":
                reader.take(step["count"])
            elif kind == "until":
                reader.until(step["text"].encode("latin-1"))
            elif kind == "send":
                data = step["text"].encode("latin-1")
                chunks = step.get("chunks") or [len(data)]
                at, i = 0, 0
                while at < len(data):
                    size = chunks[i] if i < len(chunks) else chunks[-1]
                    conn.sendall(data[at:at + size])
                    at, i = at + size, i + 1
                    if at < len(data) and step.get("gap_ms"):
                        time.sleep(step["gap_ms"] / 1000)
                record(index, None, ">")
            elif kind == "sleep":
                time.sleep(step["ms"] / 1000)
            elif kind == "stall":
                reader.drain()
            elif kind == "reset":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
            elif kind == "close":
                break
    except OSError:
        pass
    conn.close()


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", port))
server.listen(16)
open(os.path.join(folder, "ready"), "w").close()
index = 0
while True:
    conn, _ = server.accept()
    if index < len(scripts):
        threading.Thread(target=play, args=(conn, index), daemon=True).start()
    else:
        conn.close()
    index += 1

# The scripted server's FTP mode: control connection i (in accept order)
# plays session i of the scenario (later ones play the last). A session sends
# its greeting, then answers each command line with the first of its rules
# that matches it and is not used up. A rule's reply may hold "{pasv}" (the
# numbers of a new passive listener), "{epsv}" (its port) and "{closed}" (a
# port nothing listens on). A rule with data sends its mark, sends the data on
# the data connection, closes it unless kept, then sends its reply. The log
# commands.txt holds "session ms kind hex": kind "cmd" for a command line
# (without its CR LF), "data" for an accepted data connection, "end" when the
# client closed the control connection.
import json, os, socket, threading, time

start = time.monotonic()
log_lock = threading.Lock()
log = None


def record(index, kind, data=b""):
    with log_lock:
        ms = int((time.monotonic() - start) * 1000)
        log.write("%d %d %s %s\n" % (index, ms, kind, data.hex() or "-"))
        log.flush()


def send(conn, data, chunks, gap_ms):
    chunks = chunks or [len(data) or 1]
    at, i = 0, 0
    while at < len(data):
        size = chunks[i] if i < len(chunks) else chunks[-1]
        conn.sendall(data[at:at + size])
        at, i = at + size, i + 1
        if at < len(data) and gap_ms:
            time.sleep(gap_ms / 1000)


def matches(rule, line):
    pattern = rule["match"].encode("latin-1")
    if pattern.endswith(b"*"):
        return line.startswith(pattern[:-1])
    return line == pattern


class Session:
    def __init__(self, conn, index, script):
        self.conn, self.index, self.script = conn, index, script
        self.used = [0] * len(script["rules"])
        self.held = b""
        self.listener = None
        self.data = None

    def line(self):
        while b"\r\n" not in self.held:
            got = self.conn.recv(65536)
            if not got:
                return None
            self.held += got
        at = self.held.find(b"\r\n")
        got, self.held = self.held[:at], self.held[at + 2:]
        return got

    def listen(self):
        if self.listener:
            self.listener.close()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        return self.listener.getsockname()[1]

    def fill(self, reply):
        if "{pasv}" in reply:
            port = self.listen()
            reply = reply.replace("{pasv}", "127,0,0,1,%d,%d" % (port >> 8, port & 255))
        if "{epsv}" in reply:
            reply = reply.replace("{epsv}", str(self.listen()))
        if "{closed}" in reply:
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
            probe.close()
            reply = reply.replace("{closed}", str(port))
        return reply.encode("latin-1")

    def transfer(self, rule):
        if self.data is None and self.listener is not None:
            self.listener.settimeout(10)
            try:
                self.data, _ = self.listener.accept()
                record(self.index, "data")
            except OSError:
                self.data = None
            self.listener.close()
            self.listener = None
        if self.data is None:
            return
        try:
            send(self.data, rule["data"].encode("latin-1"), rule.get("data_chunks"), rule.get("gap_ms", 0))
        except OSError:
            pass
        if not rule.get("keep_data"):
            self.data.close()
            self.data = None

    def play(self):
        script = self.script
        send(self.conn, script.get("greeting", "").encode("latin-1"), script.get("chunks"), script.get("gap_ms", 0))
        while True:
            line = self.line()
            if line is None:
                record(self.index, "end")
                return
            record(self.index, "cmd", line)
            rule = None
            for i, candidate in enumerate(script["rules"]):
                times = candidate.get("times", 0)
                if matches(candidate, line) and (times == 0 or self.used[i] < times):
                    self.used[i] += 1
                    rule = candidate
                    break
            if rule is None:
                if line.upper() == b"QUIT":
                    self.conn.sendall(b"221 Goodbye.\r\n")
                    return
                self.conn.sendall(b"502 Command not scripted.\r\n")
                continue
            if "data" in rule:
                send(self.conn, rule.get("mark", "").encode("latin-1"), None, 0)
                self.transfer(rule)
            after = rule.get("after", "")
            if after == "stall":
                while self.line() is not None:
                    pass
                record(self.index, "end")
                return
            send(self.conn, self.fill(rule.get("reply", "")), rule.get("chunks"), rule.get("gap_ms", 0))
            if after == "close":
                return


def run(port, folder, sessions):
    global log
    log = open(os.path.join(folder, "commands.txt"), "w")
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(16)
    open(os.path.join(folder, "ready"), "w").close()
    index = 0
    while True:
        conn, _ = server.accept()
        script = sessions[min(index, len(sessions) - 1)]

        def play(conn=conn, index=index, script=script):
            try:
                Session(conn, index, script).play()
            except OSError:
                pass
            conn.close()

        threading.Thread(target=play, daemon=True).start()
        index += 1

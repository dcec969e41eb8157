# An SSL 3.0 server of the tests, written from the protocol's own text over
# python3-cryptography and hashlib. Run as
#   python3 peer.py PORT DIR SUITE MODE BODY_BYTES
# in DIR with cert.pem (the chain, leaf first), key.pem (RSA, or the leaf's
# DH key for the fixed-DH suites), and for the DHE suites dhparam.pem. Each
# connection is logged to DIR/ssl3.log as lines "<conn> <event> ...":
#   hello <version> <suites in hex, comma separated> <extension types>
#   alert <level> <description>   (what the client sent)
#   premaster <version> ok|bad (the RSA secret's version against the hello's)
#   finished ok|bad, request <bytes>, served <bytes>, badmac,
#   error <kind> send|recv (what the connection was doing),
#   eof (the client ended the connection after both close_notify alerts), end
# MODE scripts a fault:
#   normal       the handshake, the body, close_notify; then the client's
#                close_notify and the end of its connection are awaited
#   client_closes the same without close_notify: the client says it first
#   tls_close    closes the connection on every hello above 3.0
#   bad_mac      the first data record carries a spoiled MAC
#   bad_padding  the first data record's padding is as long as a block
#   high_version the ServerHello answers one minor version above the offer
#   unknown_ext  the ServerHello, of the offered version, carries an
#                extension no client asked for
#   unknown_ext30 the same in a 3.0 ServerHello
#   ske_in_rsa   a ServerKeyExchange is sent in an RSA suite
#   dh768        the DHE parameters are a 768-bit group
#   hello_req    a HelloRequest follows the handshake
#   cut          the body ends in half a record, and no close_notify
import hashlib, hmac, os, random, socket, struct, sys, threading, time

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4, TripleDES
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4, TripleDES
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import dh, padding, rsa
from cryptography import x509

port, folder = int(sys.argv[1]), sys.argv[2]
suite_id, mode, body_size = int(sys.argv[3], 16), sys.argv[4], int(sys.argv[5])

# suite: (key exchange, cipher, key bytes, iv bytes, block bytes, mac hash)
SUITES = {
    0x0004: ("RSA", "RC4", 16, 0, 0, "md5"),
    0x0005: ("RSA", "RC4", 16, 0, 0, "sha1"),
    0x000A: ("RSA", "3DES", 24, 8, 8, "sha1"),
    0x002F: ("RSA", "AES", 16, 16, 16, "sha1"),
    0x0035: ("RSA", "AES", 32, 16, 16, "sha1"),
    0x0016: ("DHE", "3DES", 24, 8, 8, "sha1"),
    0x0033: ("DHE", "AES", 16, 16, 16, "sha1"),
    0x0039: ("DHE", "AES", 32, 16, 16, "sha1"),
    0x000D: ("DH", "3DES", 24, 8, 8, "sha1"),
    0x0030: ("DH", "AES", 16, 16, 16, "sha1"),
    0x0036: ("DH", "AES", 32, 16, 16, "sha1"),
    0x0010: ("DH", "3DES", 24, 8, 8, "sha1"),
    0x0031: ("DH", "AES", 16, 16, 16, "sha1"),
    0x0037: ("DH", "AES", 32, 16, 16, "sha1"),
}
EXCHANGE, CIPHER, KEY_BYTES, IV_BYTES, BLOCK, MAC_HASH = SUITES[suite_id]

CHANGE_CIPHER, ALERT, HANDSHAKE, DATA = 20, 21, 22, 23
HELLO_REQUEST, CLIENT_HELLO, SERVER_HELLO, CERTIFICATE = 0, 1, 2, 11
SERVER_KEY_EXCHANGE, SERVER_HELLO_DONE, CLIENT_KEY_EXCHANGE, FINISHED = 12, 14, 16, 20

log_lock = threading.Lock()
log = open(os.path.join(folder, "ssl3.log"), "a")


def note(conn, *words):
    with log_lock:
        log.write(" ".join([str(conn)] + [str(w) for w in words]) + "\n")
        log.flush()


def read_pem_blocks(path):
    text = open(path, "rb").read()
    return [x509.load_pem_x509_certificate(b"-----BEGIN CERTIFICATE-----" + part.split(b"-----END")[0] +
                                           b"-----END CERTIFICATE-----\n")
            for part in text.split(b"-----BEGIN CERTIFICATE-----")[1:]]


chain = [c.public_bytes(serialization.Encoding.DER) for c in read_pem_blocks(os.path.join(folder, "cert.pem"))]
key = serialization.load_pem_private_key(open(os.path.join(folder, "key.pem"), "rb").read(), None)


def random_prime(bits):
    def probably_prime(n):
        d, r = n - 1, 0
        while d % 2 == 0:
            d, r = d // 2, r + 1
        for _ in range(32):
            x = pow(random.randrange(2, n - 1), d, n)
            if x in (1, n - 1):
                continue
            for _ in range(r - 1):
                x = pow(x, 2, n)
                if x == n - 1:
                    break
            else:
                return False
        return True
    while True:
        n = random.getrandbits(bits) | (1 << (bits - 1)) | 1
        if all(n % q for q in (3, 5, 7, 11, 13)) and probably_prime(n):
            return n


if mode == "dh768":
    dh_p, dh_g = random_prime(768), 2
elif EXCHANGE == "DHE" or mode == "ske_in_rsa":
    numbers = serialization.load_pem_parameters(
        open(os.path.join(folder, "dhparam.pem"), "rb").read()).parameter_numbers()
    dh_p, dh_g = numbers.p, numbers.g


def number_bytes(n):
    return n.to_bytes(max(1, (n.bit_length() + 7) // 8), "big")


def vector(width, data):
    return len(data).to_bytes(width, "big") + data


class Direction:
    """One way of the record layer: sequence number, MAC secret, cipher."""

    def __init__(self):
        self.sequence, self.mac_secret, self.cipher = 0, None, None

    def install(self, mac_secret, key_bytes, iv, encrypt):
        self.sequence, self.mac_secret = 0, mac_secret
        if CIPHER == "RC4":
            made = Cipher(ARC4(key_bytes), None)
        elif CIPHER == "3DES":
            made = Cipher(TripleDES(key_bytes), modes.CBC(iv))
        else:
            made = Cipher(algorithms.AES(key_bytes), modes.CBC(iv))
        # The context chains each record's last block into the next one.
        self.cipher = made.encryptor() if encrypt else made.decryptor()

    def mac(self, content_type, data):
        pad = 48 if MAC_HASH == "md5" else 40
        inner = hashlib.new(MAC_HASH, self.mac_secret + b"\x36" * pad + struct.pack(">QBH", self.sequence,
                                                                                   content_type, len(data)) + data)
        return hashlib.new(MAC_HASH, self.mac_secret + b"\x5c" * pad + inner.digest()).digest()


class Closed(Exception):
    pass


class Ended(Closed):
    """The client ended its connection."""


class Connection:
    def __init__(self, sock, index):
        self.sock, self.index, self.held = sock, index, b""
        self.read, self.write = Direction(), Direction()
        self.handshake_held, self.transcript = b"", b""
        self.version = 0x0300
        # What the connection did last, for an error's line.
        self.doing = "recv"

    def take(self, n):
        while len(self.held) < n:
            self.doing = "recv"
            data = self.sock.recv(65536)
            if not data:
                raise Ended()
            self.held += data
        got, self.held = self.held[:n], self.held[n:]
        return got

    def record(self):
        content_type, major, minor, length = struct.unpack(">BBBH", self.take(5))
        data = self.take(length)
        if self.read.cipher:
            data = self.read.cipher.update(data)
            size = len(hashlib.new(MAC_HASH).digest())
            if BLOCK:
                data = data[:len(data) - 1 - data[-1]]
            data, mac = data[:-size], data[-size:]
            if not hmac.compare_digest(mac, self.read.mac(content_type, data)):
                note(self.index, "badmac")
                raise Closed()
            self.read.sequence += 1
        if content_type == ALERT:
            note(self.index, "alert", data[0], data[1])
        return content_type, data

    def send(self, content_type, data, spoil=None):
        if self.write.cipher:
            mac = bytearray(self.write.mac(content_type, data))
            if spoil == "mac":
                mac[0] ^= 0x01
            plain = data + bytes(mac)
            if BLOCK:
                fill = BLOCK - 1 - len(plain) % BLOCK
                # A padding length of a whole block or more is not allowed.
                if spoil == "padding":
                    fill += BLOCK
                plain += os.urandom(fill) + bytes([fill])
            data = self.write.cipher.update(plain)
            self.write.sequence += 1
        self.doing = "send"
        self.sock.sendall(struct.pack(">BHH", content_type, self.version, len(data)) + data)

    def send_handshake(self, kind, body):
        message = struct.pack(">B", kind) + len(body).to_bytes(3, "big") + body
        self.transcript += message
        self.send(HANDSHAKE, message)

    def message(self):
        while True:
            if len(self.handshake_held) >= 4:
                length = int.from_bytes(self.handshake_held[1:4], "big")
                if len(self.handshake_held) >= 4 + length:
                    message = self.handshake_held[:4 + length]
                    self.handshake_held = self.handshake_held[4 + length:]
                    self.transcript += message
                    return message[0], message[4:]
            content_type, data = self.record()
            if content_type != HANDSHAKE:
                raise Closed()
            self.handshake_held += data


def ssl3_hash_mix(secret, seed_parts, count):
    """MD5(secret + SHA(letters + secret + seeds)) blocks, from 'A' on."""
    out = b""
    for i in range(count):
        letters = bytes([ord("A") + i]) * (i + 1)
        out += hashlib.md5(secret + hashlib.sha1(letters + secret + seed_parts).digest()).digest()
    return out


def finished(master, transcript, sender):
    md5 = hashlib.md5(master + b"\x5c" * 48 +
                      hashlib.md5(transcript + sender + master + b"\x36" * 48).digest()).digest()
    sha = hashlib.sha1(master + b"\x5c" * 40 +
                       hashlib.sha1(transcript + sender + master + b"\x36" * 40).digest()).digest()
    return md5 + sha


def rsa_sign_raw(digest):
    """PKCS #1 block type 1 over the bare MD5 and SHA hashes."""
    numbers = key.private_numbers()
    size = (numbers.public_numbers.n.bit_length() + 7) // 8
    block = b"\x00\x01" + b"\xff" * (size - 3 - len(digest)) + b"\x00" + digest
    value = pow(int.from_bytes(block, "big"), numbers.d, numbers.public_numbers.n)
    return value.to_bytes(size, "big")


def serve(conn, index):
    kind, hello = conn.message()
    if kind != CLIENT_HELLO:
        return
    client_version = struct.unpack(">H", hello[:2])[0]
    client_random = hello[2:34]
    at = 34 + 1 + hello[34]
    count = struct.unpack(">H", hello[at:at + 2])[0]
    suites = [struct.unpack(">H", hello[at + 2 + i:at + 4 + i])[0] for i in range(0, count, 2)]
    at += 2 + count
    at += 1 + hello[at]
    extensions = []
    if at + 2 <= len(hello):
        end = at + 2 + struct.unpack(">H", hello[at:at + 2])[0]
        at += 2
        while at + 4 <= end:
            kind, length = struct.unpack(">HH", hello[at:at + 4])
            extensions.append("%04x" % kind)
            at += 4 + length
    note(index, "hello", "%04x" % client_version, ",".join("%04x" % s for s in suites),
         ",".join(extensions) or "-")
    if client_version < 0x0300 or (mode == "tls_close" and client_version > 0x0300):
        return
    if suite_id not in suites:
        conn.send(ALERT, b"\x02\x28")
        return

    server_version = client_version + 1 if mode == "high_version" else 0x0300
    if mode == "unknown_ext":
        # In the offered version, as a server of it would answer.
        server_version = client_version
    server_random = struct.pack(">I", int(time.time())) + os.urandom(28)
    body = struct.pack(">H", server_version) + server_random + vector(1, os.urandom(32))
    body += struct.pack(">HB", suite_id, 0)
    if mode.startswith("unknown_ext"):
        body += vector(2, struct.pack(">HH", 0x7A31, 0))
    conn.send_handshake(SERVER_HELLO, body)
    conn.send_handshake(CERTIFICATE, vector(3, b"".join(vector(3, c) for c in chain)))
    if EXCHANGE == "DHE" or mode == "ske_in_rsa":
        secret = random.randrange(2, dh_p - 2)
        params = vector(2, number_bytes(dh_p)) + vector(2, number_bytes(dh_g))
        params += vector(2, number_bytes(pow(dh_g, secret, dh_p)))
        signed = client_random + server_random + params
        digest = hashlib.md5(signed).digest() + hashlib.sha1(signed).digest()
        conn.send_handshake(SERVER_KEY_EXCHANGE, params + vector(2, rsa_sign_raw(digest)))
    conn.send_handshake(SERVER_HELLO_DONE, b"")

    kind, exchange = conn.message()
    if kind != CLIENT_KEY_EXCHANGE:
        return
    if EXCHANGE == "RSA":
        # In 3.0 the encrypted secret fills the message, with no length.
        pre_master = key.decrypt(exchange, padding.PKCS1v15())
        # The secret names the version the hello offered, against rollback.
        named = struct.unpack(">H", pre_master[:2])[0]
        note(index, "premaster", "%04x" % named, "ok" if named == client_version else "bad")
    else:
        client_value = int.from_bytes(exchange[2:2 + struct.unpack(">H", exchange[:2])[0]], "big")
        if EXCHANGE == "DH":
            numbers = key.private_numbers()
            secret, dh_prime = numbers.x, numbers.public_numbers.parameter_numbers.p
        else:
            dh_prime = dh_p
        pre_master = number_bytes(pow(client_value, secret, dh_prime))
    master = ssl3_hash_mix(pre_master, client_random + server_random, 3)
    mac_bytes = len(hashlib.new(MAC_HASH).digest())
    block = ssl3_hash_mix(master, server_random + client_random, 10)
    parts = []
    for size in (mac_bytes, mac_bytes, KEY_BYTES, KEY_BYTES, IV_BYTES, IV_BYTES):
        parts.append(block[:size])
        block = block[size:]
    client_mac, server_mac, client_key, server_key, client_iv, server_iv = parts

    content_type, data = conn.record()
    if content_type != CHANGE_CIPHER or data != b"\x01":
        return
    conn.read.install(client_mac, client_key, client_iv, False)
    expected = finished(master, conn.transcript, b"CLNT")
    kind, got = conn.message()
    if kind != FINISHED or not hmac.compare_digest(got, expected):
        note(index, "finished", "bad")
        conn.send(ALERT, b"\x02\x28")
        return
    note(index, "finished", "ok")
    conn.send(CHANGE_CIPHER, b"\x01")
    conn.write.install(server_mac, server_key, server_iv, True)
    conn.send_handshake(FINISHED, finished(master, conn.transcript, b"SRVR"))
    if mode == "hello_req":
        conn.send(HANDSHAKE, b"\x00\x00\x00\x00")

    request = b""
    while b"\r\n\r\n" not in request:
        content_type, data = conn.record()
        if content_type == DATA:
            request += data
        elif content_type == ALERT and data[0] == 2:
            return
    note(index, "request", len(request))
    content = bytes((i * 7 + i // 4096) % 26 + 97 for i in range(body_size))
    if mode in ("bad_mac", "bad_padding"):
        # One spoiled record, then only what the client answers.
        conn.send(DATA, content[:16384], mode[4:])
        while True:
            conn.record()
    for at in range(0, len(content), 16384):
        conn.send(DATA, content[at:at + 16384])
    note(index, "served", len(content))
    if mode == "cut":
        conn.sock.sendall(struct.pack(">BHH", DATA, 0x0300, 64) + b"\x00" * 20)
        return
    if mode != "client_closes":
        conn.send(ALERT, b"\x01\x00")
    while conn.record() != (ALERT, b"\x01\x00"):
        pass
    # Both sides have said close_notify: the client ends the connection,
    # which this side only waits for.
    try:
        while True:
            conn.record()
    except Ended:
        note(index, "eof")


def run(sock, index):
    conn = Connection(sock, index)
    try:
        sock.settimeout(20)
        serve(conn, index)
    except (Closed, OSError, ValueError) as error:
        if not isinstance(error, Closed):
            note(index, "error", type(error).__name__, conn.doing)
    finally:
        note(index, "end")
        sock.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(8)
open(os.path.join(folder, "ready"), "w").close()
accepted = 0
while True:
    client, _ = listener.accept()
    threading.Thread(target=run, args=(client, accepted), daemon=True).start()
    accepted += 1

#!/usr/bin/env python3
"""Prints the expected values of tls_version_test.cpp, computed from the
protocol documents' definitions with hashlib and hmac alone. The TLS PRF
rows are also checked against `openssl kdf ... TLS1-PRF` when it is there."""
import hashlib, hmac, random, shutil, subprocess

def p_hash(name, secret, seed, n):
    out, a = b"", hmac.new(secret, seed, name).digest()
    while len(out) < n:
        out += hmac.new(secret, a + seed, name).digest()
        a = hmac.new(secret, a, name).digest()
    return out[:n]

def prf(secret, label, seed, n):
    h = (len(secret) + 1) // 2
    a = p_hash("md5", secret[:h], label + seed, n)
    b = p_hash("sha1", secret[len(secret) - h:], label + seed, n)
    return bytes(x ^ y for x, y in zip(a, b))

def ssl3_kdf(secret, seed, n):
    out, i = b"", 0
    while len(out) < n:
        inner = hashlib.sha1(bytes([65 + i]) * (i + 1) + secret + seed).digest()
        out += hashlib.md5(secret + inner).digest()
        i += 1
    return out[:n]

def ssl3_mac(name, secret, seq, ctype, data):
    pad = 48 if name == "md5" else 40
    head = seq.to_bytes(8, "big") + bytes([ctype]) + len(data).to_bytes(2, "big")
    inner = hashlib.new(name, secret + b"\x36" * pad + head + data).digest()
    return hashlib.new(name, secret + b"\x5c" * pad + inner).digest()

def ssl3_finished(messages, sender, master):
    out = b""
    for name, pad in (("md5", 48), ("sha1", 40)):
        inner = hashlib.new(name, messages + sender + master + b"\x36" * pad).digest()
        out += hashlib.new(name, master + b"\x5c" * pad + inner).digest()
    return out

def tls_finished(messages, label, master):
    return prf(master, label, hashlib.md5(messages).digest() + hashlib.sha1(messages).digest(), 12)

def openssl_prf(secret, seed, n):
    if not shutil.which("openssl"):
        return None
    text = subprocess.run(["openssl", "kdf", "-keylen", str(n), "-kdfopt", "digest:MD5-SHA1",
                           "-kdfopt", "hexsecret:" + secret.hex(), "-kdfopt", "hexseed:" + seed.hex(),
                           "TLS1-PRF"], capture_output=True, text=True, check=True).stdout
    return bytes.fromhex(text.strip().replace(":", ""))

rng = random.Random(22112)
def rand(n):
    return bytes(rng.randrange(256) for _ in range(n))

print("// TlsPrf")
rows = [(b"\xab" * 48, b"PRF Testvector", b"\xcd" * 64, 104)]
for size, n in ((48, 48), (21, 37), (47, 104)):
    rows.append((rand(size), b"key expansion", rand(64), n))
for secret, label, seed, n in rows:
    value = prf(secret, label, seed, n)
    peer = openssl_prf(secret, label + seed, n)
    assert peer is None or peer == value
    print(f'{{"{secret.hex()}", "{label.decode()}", "{seed.hex()}", {n},\n "{value.hex()}"}},')

print("// Ssl3Kdf")
for size, n in ((48, 48), (48, 104), (20, 1)):
    secret, seed = rand(size), rand(64)
    print(f'{{"{secret.hex()}", "{seed.hex()}", {n},\n "{ssl3_kdf(secret, seed, n).hex()}"}},')

print("// MACs")
for name, seq, ctype, size in (("md5", 0, 23, 0), ("sha1", 0x100000000, 22, 33)):
    secret, data = rand(16 if name == "md5" else 20), rand(size)
    print(f'ssl3 {name} {seq} {ctype} {secret.hex()} {data.hex()}\n {ssl3_mac(name, secret, seq, ctype, data).hex()}')
secret, data = rand(20), rand(5)
head = (7).to_bytes(8, "big") + bytes([23, 3, 1]) + len(data).to_bytes(2, "big")
print(f"tls sha1 7 23 3.1 {secret.hex()} {data.hex()}\n {hmac.new(secret, head + data, 'sha1').hexdigest()}")

print("// Finished")
master, first, second = rand(48), rand(70), rand(30)
print("master", master.hex(), "\nfirst", first.hex(), "\nsecond", second.hex())
print("ssl3 client", ssl3_finished(first, b"CLNT", master).hex())
print("ssl3 server", ssl3_finished(first + second, b"SRVR", master).hex())
print("tls client", tls_finished(first, b"client finished", master).hex())
print("tls server", tls_finished(first + second, b"server finished", master).hex())

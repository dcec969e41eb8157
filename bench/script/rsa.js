// RSA with big-number arithmetic: numbers as arrays of 14-bit limbs, least
// significant first; keys from fixed primes, then messages encrypted and
// decrypted by modular exponentiation.
var BITS = 14, BASE = 1 << BITS, MASK = BASE - 1;

function fromInt(n) {
  var r = [];
  while (n > 0) { r.push(n & MASK); n = Math.floor(n / BASE); }
  return r;
}
function trim(a) { while (a.length > 0 && a[a.length - 1] === 0) a.length--; return a; }
function compare(a, b) {
  if (a.length !== b.length) return a.length < b.length ? -1 : 1;
  for (var i = a.length - 1; i >= 0; i--) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
function add(a, b) {
  var r = [], carry = 0, n = Math.max(a.length, b.length);
  for (var i = 0; i < n; i++) {
    var s = (a[i] || 0) + (b[i] || 0) + carry;
    r.push(s & MASK);
    carry = s >> BITS;
  }
  if (carry) r.push(carry);
  return r;
}
function sub(a, b) {
  var r = [], borrow = 0;
  for (var i = 0; i < a.length; i++) {
    var s = a[i] - (b[i] || 0) - borrow;
    borrow = s < 0 ? 1 : 0;
    r.push(s & MASK);
  }
  return trim(r);
}
function mul(a, b) {
  var r = [];
  for (var k = 0; k < a.length + b.length; k++) r.push(0);
  for (var i = 0; i < a.length; i++) {
    var carry = 0, ai = a[i];
    for (var j = 0; j < b.length; j++) {
      var t = ai * b[j] + r[i + j] + carry;
      r[i + j] = t & MASK;
      carry = Math.floor(t / BASE);
    }
    r[i + b.length] += carry;
  }
  return trim(r);
}
function shiftLeftBit(a) {
  var r = [], carry = 0;
  for (var i = 0; i < a.length; i++) {
    var t = (a[i] << 1) | carry;
    r.push(t & MASK);
    carry = t >> BITS;
  }
  if (carry) r.push(carry);
  return r;
}
function bitLength(a) {
  if (a.length === 0) return 0;
  var top = a[a.length - 1], n = 0;
  while (top > 0) { n++; top >>= 1; }
  return (a.length - 1) * BITS + n;
}
function bit(a, i) { return (a[Math.floor(i / BITS)] >> (i % BITS)) & 1; }
// Remainder by shift and subtract, one bit at a time.
function mod(a, m) {
  var r = [];
  for (var i = bitLength(a) - 1; i >= 0; i--) {
    r = shiftLeftBit(r);
    if (bit(a, i)) { if (r.length === 0) r.push(1); else r[0] |= 1; }
    if (compare(r, m) >= 0) r = sub(r, m);
  }
  return r;
}
function powMod(b, e, m) {
  var result = [1], base = mod(b, m);
  for (var i = 0; i < bitLength(e); i++) {
    if (bit(e, i)) result = mod(mul(result, base), m);
    base = mod(mul(base, base), m);
  }
  return result;
}
// The inverse of e modulo phi by the extended Euclid over small signed
// pairs held as big numbers with a sign flag.
function divSmall(a, b) {
  var q = [], r = [];
  for (var i = bitLength(a) - 1; i >= 0; i--) {
    r = shiftLeftBit(r);
    if (bit(a, i)) { if (r.length === 0) r.push(1); else r[0] |= 1; }
    q = shiftLeftBit(q);
    if (compare(r, b) >= 0) { r = sub(r, b); if (q.length === 0) q.push(1); else q[0] |= 1; }
  }
  return [trim(q), r];
}
function signedSub(x, y) {
  if (x.neg === y.neg) {
    if (compare(x.v, y.v) >= 0) return { neg: x.neg, v: sub(x.v, y.v) };
    return { neg: !x.neg, v: sub(y.v, x.v) };
  }
  return { neg: x.neg, v: add(x.v, y.v) };
}
function inverse(e, phi) {
  var r0 = phi, r1 = e, t0 = { neg: false, v: [] }, t1 = { neg: false, v: [1] };
  while (r1.length > 0) {
    var qr = divSmall(r0, r1);
    var t2 = signedSub(t0, { neg: t1.neg, v: mul(qr[0], t1.v) });
    r0 = r1; r1 = qr[1]; t0 = t1; t1 = t2;
  }
  return t0.neg ? sub(phi, t0.v) : t0.v;
}
function toHex(a) {
  var digits = "0123456789abcdef", out = "", n = bitLength(a);
  for (var i = Math.ceil(n / 4) * 4 - 4; i >= 0; i -= 4) {
    out += digits.charAt(bit(a, i) | (bit(a, i + 1) << 1) | (bit(a, i + 2) << 2) | (bit(a, i + 3) << 3));
  }
  return out || "0";
}
function fromDecimal(text) {
  var r = [];
  for (var i = 0; i < text.length; i++) r = add(mul(r, [10]), fromInt(text.charCodeAt(i) - 48));
  return trim(r);
}

var p = fromDecimal("170141183460469231731687303715884105727");
var q = fromDecimal("2305843009213693951");
var n = mul(p, q);
var phi = mul(sub(p, [1]), sub(q, [1]));
var e = fromInt(65537);
var d = inverse(e, phi);
var checksum = 0, ok = 0;
for (var k = 1; k <= 2; k++) {
  var message = fromDecimal(String(k * 1234567891) + "987654321");
  var cipher = powMod(message, e, n);
  var plain = powMod(cipher, d, n);
  if (compare(plain, message) === 0) ok++;
  checksum = (checksum * 31 + cipher[0] + cipher[1]) % 1000000007;
}
print(toHex(n) + " " + toHex(d).length + " " + ok + " " + checksum);

# Builds real-shaped messages with Python's email package and prints, for
# each, the message bytes and the leaf parts the package reads from them:
#   M <name> <message hex>
#   H <Subject, From or To> <decoded value as UTF-8 hex>
#   P <content type> <file name hex or -> <content id or -> <qp 0/1> <payload hex>
# Where the reader's own rules decide otherwise, the expected parts are
# written by this script too, with the reason beside them.
import binascii
import email
import email.policy
from email.message import EmailMessage
from email.mime.application import MIMEApplication
from email.mime.base import MIMEBase
from email.mime.image import MIMEImage
from email.mime.message import MIMEMessage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
import email.charset
import email.encoders
from email.header import Header

POLICY = email.policy.SMTP
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 3
JPEG = b"\xff\xd8\xff\xe0" + bytes(range(255, -1, -1)) * 5


def leaves(message):
    out = []
    for part in message.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        qp = part.get("Content-Transfer-Encoding", "").lower() == "quoted-printable"
        out.append((part.get_content_type(), part.get_filename(), part.get("Content-ID"), qp, payload))
    return out


def emit(name, data, parts):
    print("M", name, data.hex())
    decoded = email.message_from_bytes(data, policy=email.policy.default)
    for field in ("Subject", "From", "To"):
        if decoded[field] is not None:
            print("H", field, str(decoded[field]).encode("utf-8").hex())
    for ctype, filename, cid, qp, payload in parts:
        fname = filename.encode("utf-8").hex() if filename else "-"
        cid = cid.strip().strip("<>") if cid else "-"
        print("P", ctype, fname, cid, 1 if qp else 0, payload.hex())


def case(name, message):
    data = message.as_bytes(policy=POLICY)
    emit(name, data, leaves(email.message_from_bytes(data, policy=POLICY)))


def qp_text(text, subtype="plain"):
    cs = email.charset.Charset("utf-8")
    cs.body_encoding = email.charset.QP
    part = MIMEText("", subtype)
    del part["Content-Transfer-Encoding"]  # else the 7bit of the empty text stays
    part.set_payload(text, charset=cs)
    return part


mixed = MIMEMultipart("mixed")
mixed["Subject"] = "Report =?utf-8?q?caf=C3=A9?="
mixed["From"] = "A <a@example.org>"
mixed.attach(qp_text("Caf\u00e9 au lait = good\n" + "long " * 30 + "line\nlast line"))
photo = MIMEApplication(JPEG, "octet-stream")
photo.add_header("Content-Disposition", "attachment", filename="photo.jpg")
mixed.attach(photo)
mixed.attach(MIMEText("<p>html</p>", "html"))
# The reader serves an octet stream by its file name's type.
data = mixed.as_bytes(policy=POLICY)
parts = leaves(email.message_from_bytes(data, policy=POLICY))
parts[1] = ("image/jpeg",) + parts[1][1:]
emit("mixed", data, parts)

alternative = MIMEMultipart("alternative")
alternative.attach(MIMEText("plain words\nand more", "plain"))
alternative.attach(MIMEText("<b>rich</b> words", "html", "utf-8"))
case("alternative", alternative)

related = MIMEMultipart("related", type="text/html", start="<page@example>")
page = MIMEText('<img src="cid:logo@example">', "html")
page["Content-ID"] = "<page@example>"
logo = MIMEImage(PNG, "png")
logo["Content-ID"] = "<logo@example>"
related.attach(logo)
related.attach(page)
case("related", related)

inner = EmailMessage()
inner["Subject"] = "inner"
inner.set_content("inner body\n")
outer = MIMEMultipart("mixed")
outer.attach(MIMEText("see attached", "plain"))
outer.attach(MIMEMessage(inner))
case("rfc822", outer)

long_subject = EmailMessage()
long_subject["Subject"] = " ".join(["A subject that goes on"] * 8)
long_subject["To"] = ", ".join("person%d@example.org" % i for i in range(12))
binary = MIMEBase("application", "zip")
binary.set_payload(bytes(range(256)) * 40)
email.encoders.encode_base64(binary)
binary.add_header("Content-Disposition", "attachment", filename="archive.zip")
long_subject.make_mixed()
long_subject.attach(binary)
case("long_headers", long_subject)

# Plain text with a uuencoded file: the package keeps it one text part;
# the reader splits it into text, file and text.
file_bytes = bytes(range(200))
uu = b"".join(binascii.b2a_uu(file_bytes[i:i + 45]) for i in range(0, len(file_bytes), 45))
uu_text = b"Before the file.\n\nbegin 644 data.xyz\n" + uu + b"`\nend\nAfter the file.\n"
uu_message = MIMEText("", "plain")
uu_message.set_payload(uu_text.decode("ascii"))
data = uu_message.as_bytes(policy=POLICY)
body = data.split(b"\r\n\r\n", 1)[1]
before, rest = body.split(b"begin 644", 1)
after = rest.split(b"end\r\n", 1)[1]
emit("uuencode_in_text", data, [("text/plain", None, None, False, before),
                               ("application/octet-stream", "data.xyz", None, False, file_bytes),
                               ("text/plain", None, None, False, after)])

# A multipart without its boundary parameter: the reader takes the first
# "--" line as the boundary; the package, given the parameter, agrees.
with_boundary = MIMEMultipart("mixed", boundary="lost-boundary")
with_boundary.attach(MIMEText("first", "plain"))
with_boundary.attach(MIMEText("second", "plain"))
good = with_boundary.as_bytes(policy=POLICY)
broken = good.replace(b'; boundary="lost-boundary"', b"")
emit("missing_boundary", broken, leaves(email.message_from_bytes(good, policy=POLICY)))

# Encoded words in the charsets of other scripts.
words = MIMEText("body", "plain", "utf-8")
words["Subject"] = Header("\u4f1a\u8b70\u306e\u4e88\u5b9a", "iso-2022-jp").encode()
words["From"] = Header("\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432", "koi8-r").encode() + \
    " <ivan@example.ru>"
words["To"] = (Header("\u5f20\u4f1f", "gbk").encode() + " <zhang@example.cn>, " +
               Header("M\u00fcller", "iso-8859-1").encode() + " <m@example.de>")
case("encoded_words", words)

# A multipart whose closing boundary never comes: both read the parts there are.
unclosed = MIMEMultipart("mixed", boundary="never-closed")
unclosed.attach(MIMEText("first", "plain"))
unclosed.attach(MIMEText("second", "plain"))
closed = unclosed.as_bytes(policy=POLICY)
broken = closed[:closed.rindex(b"--never-closed--")]
emit("unclosed_boundary", broken, leaves(email.message_from_bytes(broken, policy=POLICY)))

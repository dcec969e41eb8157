# The peer of mime_message: "write FILE" builds a 20 MB message of 200 parts
# (base64 archives and quoted-printable text by turns) with Python's email
# package; "read FILE" parses it with BytesParser and prints, per leaf part,
# "<type> <file name or -> <decoded length> <first 8 bytes hex> <last 8 bytes hex>".
import email.charset
import random
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.parser import BytesParser
import email.policy


def write(path):
    rng = random.Random(1)
    message = MIMEMultipart("mixed")
    message["Subject"] = "200 parts"
    qp = email.charset.Charset("utf-8")
    qp.body_encoding = email.charset.QP
    line = "Caf\u00e9 au lait = good, and a line that runs on and on past the width a line may have\n"
    for i in range(200):
        if i % 2 == 0:
            part = MIMEApplication(rng.randbytes(113000), "zip")
            part.add_header("Content-Disposition", "attachment", filename="part%d.zip" % i)
        else:
            part = MIMEText("", "plain")
            del part["Content-Transfer-Encoding"]  # else the 7bit of the empty text stays
            part.set_payload(line * 520, charset=qp)
        message.attach(part)
    with open(path, "wb") as out:
        out.write(message.as_bytes(policy=email.policy.SMTP))


def read(path):
    with open(path, "rb") as f:
        message = BytesParser().parse(f)
    out = []
    for part in message.walk():
        if part.is_multipart():
            continue
        data = part.get_payload(decode=True) or b""
        if part.get_content_maintype() == "text":
            # The package ends decoded text lines with LF; the reader keeps CR LF.
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        name = part.get_filename() or "-"
        out.append("%s %s %d %s %s" % (part.get_content_type(), name, len(data),
                                       data[:8].hex() or "-", data[-8:].hex() or "-"))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    {"write": write, "read": read}[sys.argv[1]](sys.argv[2])

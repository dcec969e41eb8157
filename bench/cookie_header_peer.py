# The job of bench/cookie_header.cpp with Python's http.cookiejar (RFC 2965
# on): the same jar from the same Set-Cookie headers, then the Cookie header
# for the same 10,000 requests; prints the header bytes to compare.
import email.message
import http.cookiejar
import urllib.request

COOKIES, SITES, REQUESTS = 10000, 1000, 10000


class Response:
    def __init__(self, header):
        self.message = email.message.Message()
        self.message["Set-Cookie"] = header

    def info(self):
        return self.message


def site(i):
    return "www.site%d.example" % (i % SITES)


jar = http.cookiejar.CookieJar(http.cookiejar.DefaultCookiePolicy(rfc2965=True))
for i in range(COOKIES):
    header = "c%d=v%d; Path=/p%d" % (i, i, i % 5)
    if i % 2:
        header += "; Domain=.site%d.example" % (i % SITES)
    if i % 3 == 0:
        header += "; Max-Age=86400"
    page = "http://%s/p%d/index.html" % (site(i), i % 5)
    jar.extract_cookies(Response(header), urllib.request.Request(page))

total = 0
for j in range(REQUESTS):
    s = (j * 7) % SITES
    path = "/other" if j % 5 == 4 else "/p%d/a/page.html" % (s % 5)
    request = urllib.request.Request("http://%s%s" % (site(s), path))
    jar.add_cookie_header(request)
    total += len(request.get_header("Cookie") or "")
print("header_bytes", total)

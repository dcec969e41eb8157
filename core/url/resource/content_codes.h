// Content codes (URL integer attribute 4) and URL types (integer attribute
// 27). A record keeps its own content code in 6 bits.
#pragma once

// Content codes. 38 has two uses: stored on a URL it means "not yet
// determined"; handed to a reader it means "take the URL's code".
inline constexpr int CONTENT_HTML                = 0;  // text/html, application/vnd.wap.xhtml+xml
inline constexpr int CONTENT_XML                 = 1;  // text/xml, application/xml, application/xhtml+xml, application/vnd.wap.wbxml; also a MIME archive read from a file
inline constexpr int CONTENT_SVG                 = 2;  // image/svg+xml, image/svg-xml, image/vnd.adobe.svg+xml (a gzip decoder is added)
inline constexpr int CONTENT_WML                 = 4;  // text/vnd.wap.wml, text/wml, application/vnd.wap.wmlc
inline constexpr int CONTENT_WBMP                = 5;  // image/vnd.wap.wbmp
inline constexpr int CONTENT_TEXT                = 8;  // text/plain
inline constexpr int CONTENT_GIF                 = 9;  // image/gif
inline constexpr int CONTENT_JPEG                = 10;  // image/jpeg, image/jpg, image/pjpeg
inline constexpr int CONTENT_TV                  = 11;  // image/atvef (a tv: URL)
inline constexpr int CONTENT_XBM                 = 12;  // image/x-xbitmap, image/xbm
inline constexpr int CONTENT_BMP                 = 13;  // image/bmp, image/x-windows-bmp, image/x-ms-bmp
inline constexpr int CONTENT_CPR                 = 14;  // image/x-cpr
inline constexpr int CONTENT_WAV                 = 15;  // audio/wav, audio/x-wav
inline constexpr int CONTENT_MIDI                = 16;  // audio/midi, audio/mid, audio/x-mid, audio/x-midi
inline constexpr int CONTENT_AVI                 = 17;  // video/x-msvideo (action 0)
inline constexpr int CONTENT_MPEG                = 22;  // video/mpeg (action 0)
inline constexpr int CONTENT_MP4                 = 23;  // video/mp4 (action 0)
inline constexpr int CONTENT_MULTIPART           = 25;  // multipart/x-mixed-replace, multipart/mixed
inline constexpr int CONTENT_USER_CERT           = 26;  // application/x-x509-user-cert
inline constexpr int CONTENT_CA_CERT             = 27;  // application/x-x509-ca-cert
inline constexpr int CONTENT_PEM                 = 28;  // application/x-pem-file
inline constexpr int CONTENT_MIME_ARCHIVE        = 30;  // application/mime, message/rfc822, multipart/related
inline constexpr int CONTENT_SCRIPT              = 31;  // the six JavaScript and ECMAScript types
inline constexpr int CONTENT_PNG                 = 32;  // image/png, image/x-png
inline constexpr int CONTENT_CSS                 = 34;  // text/css
inline constexpr int CONTENT_TEXT_UNTYPED        = 35;  // text without a MIME type (no table row maps to it)
inline constexpr int CONTENT_PKCS12              = 36;  // application/x-pkcs12
inline constexpr int CONTENT_UNKNOWN             = 37;  // unknown content; the default row and every other row; sniffing that did not recognise the data
inline constexpr int CONTENT_UNDETERMINED        = 38;  // not yet determined (no MIME type); a reader made with 38 takes the URL's code
inline constexpr int CONTENT_SHORTCUT            = 39;  // application/internet-shortcut
inline constexpr int CONTENT_ICON                = 40;  // image/x-icon
inline constexpr int CONTENT_JAD                 = 41;  // text/vnd.sun.j2me.app-descriptor (action 4 and 2)
inline constexpr int CONTENT_DOWNLOAD_DESCRIPTOR = 42;  // application/vnd.oma.dd+xml
inline constexpr int CONTENT_DRM                 = 43;  // application/vnd.oma.drm.message, .rights+xml, .rights+wbxml, .content, .dcf
inline constexpr int CONTENT_SITE_PREFS          = 44;  // application/x-nimbo-configuration-siteprefs

// URL types: the scheme table's numbers and the types callers test for.
inline constexpr int URL_TYPE_HTTP       = 0;  // http (scheme id 0 cannot be registered by a host)
inline constexpr int URL_TYPE_FTP        = 1;  // ftp (default port 21)
inline constexpr int URL_TYPE_GOPHER     = 2;  // gopher
inline constexpr int URL_TYPE_WAIS       = 3;  // wais
inline constexpr int URL_TYPE_FILE       = 4;  // file
inline constexpr int URL_TYPE_NEWS       = 5;  // news
inline constexpr int URL_TYPE_TELNET     = 6;  // telnet
inline constexpr int URL_TYPE_MAILTO     = 7;  // mailto
inline constexpr int URL_TYPE_HTTPS      = 9;  // https
inline constexpr int URL_TYPE_INTERNAL   = 10;  // the internal scheme "nimbo" ("about:" is parsed onto it)
inline constexpr int URL_TYPE_JAVASCRIPT = 11;  // javascript
inline constexpr int URL_TYPE_SNEWS      = 12;  // snews
inline constexpr int URL_TYPE_NEWS_PART  = 13;  // part URL of a news message ("newsatt")
inline constexpr int URL_TYPE_SNEWS_PART = 14;  // part URL of a secure news message ("snewsatt")
inline constexpr int URL_TYPE_ATTACHMENT = 15;  // attachment (part URLs otherwise)
inline constexpr int URL_TYPE_16         = 16;  // unnamed: a document of this type may load file: inlines
inline constexpr int URL_TYPE_CID        = 17;  // cid
inline constexpr int URL_TYPE_TN3270     = 18;  // tn3270
inline constexpr int URL_TYPE_19         = 19;  // unnamed: posts like http (method 1)
inline constexpr int URL_TYPE_22         = 22;  // unnamed: may enter history
inline constexpr int URL_TYPE_23         = 23;  // unnamed: may enter history
inline constexpr int URL_TYPE_TV         = 26;  // tv (colour-fill image, UrlTvLoader)
inline constexpr int URL_TYPE_27         = 27;  // unnamed: its target URL is narrow attribute 24
inline constexpr int URL_TYPE_DATA       = 32;  // data
inline constexpr int URL_TYPE_34         = 34;  // unnamed: external, opens in place
inline constexpr int URL_TYPE_35         = 35;  // unnamed: form action class ACTION_EXTRA
inline constexpr int URL_TYPE_36         = 36;  // unnamed: form action class ACTION_EXTRA
inline constexpr int URL_TYPE_40         = 40;  // unnamed: refused as an inline load
inline constexpr int URL_TYPE_NEWSPOST   = 20;  // "newspost"
inline constexpr int URL_TYPE_SNEWSPOST  = 21;  // "snewspost"
inline constexpr int URL_TYPE_UNKNOWN    = 41;  // an unknown scheme
inline constexpr int URL_TYPE_NONE       = 42;  // no name (the empty URL)
// Schemes added at run time are numbered from here; every lower number is
// built in or kept for a type callers test for.
inline constexpr int URL_TYPE_FIRST_RUNTIME = 43;

// The image kinds, which the "Figure" limits and settings govern.
inline constexpr bool IsFigureContentCode(int code) noexcept {
  switch (code) {
    case CONTENT_SVG: case CONTENT_WBMP: case CONTENT_GIF: case CONTENT_JPEG: case CONTENT_XBM: case CONTENT_BMP:
    case CONTENT_CPR: case CONTENT_PNG: case CONTENT_ICON:
      return true;
    default:
      return false;
  }
}

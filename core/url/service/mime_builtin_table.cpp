// The built-in MIME types: type, extensions (separated by commas), the
// handler action and the content code, in the order the handler list adds
// them. Row 0 ("...") is the default row; the empty terminating row follows.
#include "core/url/service/mime_builtin_table.h"

#include "core/base/strings/cstring8.h"
#include "core/url/resource/content_codes.h"

namespace {

constexpr MimeBuiltInRow kRows[] = {
    {"...", "", 0, CONTENT_UNKNOWN},
    {"application/mime", "mim,mime,mht,mhtml", 2, CONTENT_MIME_ARCHIVE},
    {"application/x-pem-file", "pem", 2, CONTENT_PEM},
    {"application/x-x509-ca-cert", "crt,ca,cer,509, der", 2, CONTENT_CA_CERT},
    {"application/x-x509-user-cert", "usr", 2, CONTENT_USER_CERT},
    {"application/x-pkcs12", "pfx,p12", 2, CONTENT_PKCS12},
    {"application/x-javascript", "js", 2, CONTENT_SCRIPT},
    {"application/x-ecmascript", "js,es", 2, CONTENT_SCRIPT},
    {"application/javascript", "js", 2, CONTENT_SCRIPT},
    {"application/ecmascript", "js,es", 2, CONTENT_SCRIPT},
    {"text/javascript", "js", 2, CONTENT_SCRIPT},
    {"text/ecmascript", "js,es", 2, CONTENT_SCRIPT},
    {"application/vnd.nimbo.jsobj", "jsobj", 2, CONTENT_UNKNOWN},
    {"image/gif", "gif", 2, CONTENT_GIF},
    {"image/jpeg", "jpeg,jpe,jpg", 2, CONTENT_JPEG},
    {"image/jpg", "jpeg,jpe,jpg", 2, CONTENT_JPEG},
    {"image/pjpeg", "jpeg,jpe,jpg", 2, CONTENT_JPEG},
    {"image/atvef", "", 2, CONTENT_TV},
    {"image/bmp", "bmp", 2, CONTENT_BMP},
    {"image/x-windows-bmp", "bmp", 2, CONTENT_BMP},
    {"image/x-ms-bmp", "bmp", 2, CONTENT_BMP},
    {"image/x-xbitmap", "xbm", 2, CONTENT_XBM},
    {"image/xbm", "xbm", 2, CONTENT_XBM},
    {"text/css", "css", 2, CONTENT_CSS},
    {"text/html", "htm,html,shtml", 2, CONTENT_HTML},
    {"text/plain", "txt", 2, CONTENT_TEXT},
    {"application/x-nimbo-configuration-siteprefs", "", 2, CONTENT_SITE_PREFS},
    {"text/xml", "xml", 2, CONTENT_XML},
    {"application/xml", "xml", 2, CONTENT_XML},
    {"application/vnd.wap.xhtml+xml", "", 2, CONTENT_HTML},
    {"application/xhtml+xml", "xht,xhtm,xhtml", 2, CONTENT_XML},
    {"application/vnd.wap.wbxml", "wbxml", 2, CONTENT_XML},
    {"application/vnd.wap.wmlc", "wmlc", 2, CONTENT_WML},
    {"text/vnd.wap.wml", "wml", 2, CONTENT_WML},
    {"text/wml", "wml", 2, CONTENT_WML},
    {"image/vnd.wap.wbmp", "wbmp", 2, CONTENT_WBMP},
    {"image/svg+xml", "svg,svgz", 2, CONTENT_SVG},
    {"image/svg-xml", "svg,svgz", 2, CONTENT_SVG},
    {"image/vnd.adobe.svg+xml", "svg,svgz", 2, CONTENT_SVG},
    {"image/x-icon", "ico", 2, CONTENT_ICON},
    {"image/png", "png", 2, CONTENT_PNG},
    {"image/x-png", "", 2, CONTENT_PNG},
    {"audio/midi", "midi,mid", 2, CONTENT_MIDI},
    {"audio/mid", "mid,midi,smf,kar", 2, CONTENT_MIDI},
    {"audio/wav", "wav", 2, CONTENT_WAV},
    {"audio/amr", "amr", 0, CONTENT_UNKNOWN},
    {"audio/amr-wb", "awb", 0, CONTENT_UNKNOWN},
    {"audio/x-mid", "mid,midi,smf,kar", 2, CONTENT_MIDI},
    {"audio/x-midi", "mid,midi,smf,kar", 2, CONTENT_MIDI},
    {"audio/x-wav", "wav", 2, CONTENT_WAV},
    {"image/x-cpr", "cpr", 2, CONTENT_CPR},
    {"video/x-msvideo", "avi", 0, CONTENT_AVI},
    {"video/mpeg", "mpeg,mpg,mpe,m2v,m1v,mpa", 0, CONTENT_MPEG},
    {"video/mp4", "mp4,mpg4", 0, CONTENT_MP4},
    {"text/enriched", "", 0, CONTENT_UNKNOWN},
    {"audio/mpeg", "mp3,mp2,mpga", 0, CONTENT_UNKNOWN},
    {"audio/mp3", "mp3", 0, CONTENT_UNKNOWN},
    {"audio/x-mpegurl", "m3u", 0, CONTENT_UNKNOWN},
    {"application/x-wais-source", "src", 0, CONTENT_UNKNOWN},
    {"text/sgml", "sgml,sgm", 0, CONTENT_UNKNOWN},
    {"image/g3fax", "g3f", 0, CONTENT_UNKNOWN},
    {"audio/basic", "au", 0, CONTENT_UNKNOWN},
    {"application/qif", "qif", 0, CONTENT_UNKNOWN},
    {"text/comma-separated-values", "csv", 0, CONTENT_UNKNOWN},
    {"application/x-lha", "lha,lzh", 0, CONTENT_UNKNOWN},
    {"audio/x-aiff", "", 0, CONTENT_UNKNOWN},
    {"application/x-compress", "z", 0, CONTENT_UNKNOWN},
    {"application/x-gtar", "gtar", 0, CONTENT_UNKNOWN},
    {"application/x-gzip", "gz,gzip,tgz", 0, CONTENT_UNKNOWN},
    {"application/bzip2", "bz2", 0, CONTENT_UNKNOWN},
    {"application/x-tar", "tar,tgz,gz,bz2", 0, CONTENT_UNKNOWN},
    {"text/x-uuencode", "uu,uue", 0, CONTENT_UNKNOWN},
    {"application/x-latex", "latex,ltx", 0, CONTENT_UNKNOWN},
    {"application/x-tcl", "tcl", 0, CONTENT_UNKNOWN},
    {"application/x-tex", "tex", 0, CONTENT_UNKNOWN},
    {"application/x-texinfo", "texinfo", 0, CONTENT_UNKNOWN},
    {"application/x-troff", "roff,t,tr", 0, CONTENT_UNKNOWN},
    {"application/x-troff-man", "man", 0, CONTENT_UNKNOWN},
    {"application/x-troff-me", "me", 0, CONTENT_UNKNOWN},
    {"application/x-troff-ms", "ms", 0, CONTENT_UNKNOWN},
    {"application/x-framemaker", "mif", 0, CONTENT_UNKNOWN},
    {"audio/x-next", "", 0, CONTENT_UNKNOWN},
    {"application/pgp", "pgp,asc", 0, CONTENT_UNKNOWN},
    {"application/mac-binhex40", "hqx", 0, CONTENT_UNKNOWN},
    {"application/x-stuffit", "sit", 0, CONTENT_UNKNOWN},
    {"application/x-macbinary", "bin", 0, CONTENT_UNKNOWN},
    {"image/x-pict", "pict", 0, CONTENT_UNKNOWN},
    {"audio/x-macaudio", "", 0, CONTENT_UNKNOWN},
    {"video/quicktime", "qt,mov", 0, CONTENT_UNKNOWN},
    {"application/pdf", "pdf", 0, CONTENT_UNKNOWN},
    {"application/vnd.adobe.xdp+xml", "xdp", 0, CONTENT_UNKNOWN},
    {"application/vnd.adobe.xfd+xml", "xfd", 0, CONTENT_UNKNOWN},
    {"application/postscript", "ps,eps,ai", 0, CONTENT_UNKNOWN},
    {"image/tiff", "tif,tiff", 0, CONTENT_UNKNOWN},
    {"application/x-msdownload", "exe,dll,bat,pif,com,scr,msi", 0, CONTENT_UNKNOWN},
    {"application/x-msdos-program", "exe,dll,bat,pif,com,scr,msi", 0, CONTENT_UNKNOWN},
    {"application/internet-shortcut", "url", 2, CONTENT_SHORTCUT},
    {"application/zip", "zip", 0, CONTENT_UNKNOWN},
    {"application/x-zip-compressed", "zip", 0, CONTENT_UNKNOWN},
    {"application/x-arj", "arj", 0, CONTENT_UNKNOWN},
    {"application/x-rar-compressed", "rar", 0, CONTENT_UNKNOWN},
    {"application/msword", "doc,dot,wiz,wzs", 0, CONTENT_UNKNOWN},
    {"application/rtf", "rtf", 0, CONTENT_UNKNOWN},
    {"text/richtext", "rtx", 0, CONTENT_UNKNOWN},
    {"application/vnd.ms-excel", "xls,xl,xla,xlb,xlc,xld,xlk,xll,xlm,xlt,xlv,xlw", 0, CONTENT_UNKNOWN},
    {"application/vnd.ms-powerpoint", "pot,ppa,pps,ppt,pwz", 0, CONTENT_UNKNOWN},
    {"application/vnd.ms-project", "mpp", 0, CONTENT_UNKNOWN},
    {"application/vnd.ms-works", "wcm,wdb,wks,wps", 0, CONTENT_UNKNOWN},
    {"application/winhlp", "hlp", 0, CONTENT_UNKNOWN},
    {"application/x-msaccess", "mdb", 0, CONTENT_UNKNOWN},
    {"application/x-mscardfile", "crd", 0, CONTENT_UNKNOWN},
    {"application/x-msclip", "clp", 0, CONTENT_UNKNOWN},
    {"application/x-msdownload", "dll", 0, CONTENT_UNKNOWN},
    {"application/x-msmediaview", "m13,m14,mvb", 0, CONTENT_UNKNOWN},
    {"application/x-msmetafile", "wmf", 0, CONTENT_UNKNOWN},
    {"application/x-msmoney", "mny", 0, CONTENT_UNKNOWN},
    {"application/x-mspublisher", "pub", 0, CONTENT_UNKNOWN},
    {"application/x-msschedule", "scd", 0, CONTENT_UNKNOWN},
    {"application/x-msterminal", "trm", 0, CONTENT_UNKNOWN},
    {"application/x-mswrite", "wri", 0, CONTENT_UNKNOWN},
    {"application/asx", "", 0, CONTENT_UNKNOWN},
    {"video/x-ms-asf-plugin", "", 0, CONTENT_UNKNOWN},
    {"application/x-mplayer2", "", 0, CONTENT_UNKNOWN},
    {"video/x-ms-wm", "wm", 0, CONTENT_UNKNOWN},
    {"audio/x-ms-wma", "wma", 0, CONTENT_UNKNOWN},
    {"audio/x-ms-wax", "wax", 0, CONTENT_UNKNOWN},
    {"video/x-ms-wvx", "wvx", 0, CONTENT_UNKNOWN},
    {"video/x-ms-wmv", "wmv,wmx", 0, CONTENT_UNKNOWN},
    {"video/x-ms-asf", "asf,asx", 0, CONTENT_UNKNOWN},
    {"application/smil", "smi,smil", 0, CONTENT_UNKNOWN},
    {"application/streamingmedia", "ssm", 0, CONTENT_UNKNOWN},
    {"application/vnd.rn-rsml", "rsml", 0, CONTENT_UNKNOWN},
    {"application/vnd.rn-realplayer", "rnx", 0, CONTENT_UNKNOWN},
    {"application/vnd.rn-rn_music_package", "rmp", 0, CONTENT_UNKNOWN},
    {"application/vnd.rn-realsystem-rmx", "rmx", 0, CONTENT_UNKNOWN},
    {"application/vnd.rn-realsystem-rjs", "rjs", 0, CONTENT_UNKNOWN},
    {"application/x-pn-realmedia", "rm", 0, CONTENT_UNKNOWN},
    {"audio/x-pn-realaudio", "ram,ra", 0, CONTENT_UNKNOWN},
    {"video/vnd.rn-realvideo", "rv", 0, CONTENT_UNKNOWN},
    {"image/vnd.rn-realflash", "rf", 0, CONTENT_UNKNOWN},
    {"text/vnd.rn-realtext", "rt", 0, CONTENT_UNKNOWN},
    {"image/vnd.rn-realpix", "rp", 0, CONTENT_UNKNOWN},
    {"application/sdp", "sdp", 0, CONTENT_UNKNOWN},
    {"application/x-sdp", "sdp", 0, CONTENT_UNKNOWN},
    {"audio/x-pn-realaudio-plugin", "rpm", 0, CONTENT_UNKNOWN},
    {"application/wordperfect5.1", "doc,wp4,wp5,wp6,wp,wkb,wpd", 0, CONTENT_UNKNOWN},
    {"application/x-director", "dcr,dir,dxr", 0, CONTENT_UNKNOWN},
    {"application/futuresplash", "spl", 0, CONTENT_UNKNOWN},
    {"application/x-shockwave-flash", "swf", 0, CONTENT_UNKNOWN},
    {"text/vnd.sun.j2me.app-descriptor", "jad", 4, CONTENT_JAD},
    {"application/x-silverlight", "scr", 0, CONTENT_UNKNOWN},
    {"application/divxplayer-plugin", "scr", 0, CONTENT_UNKNOWN},
    {"application/java-archive", "jar", 4, CONTENT_UNKNOWN},
    {"video/3gpp", "3gp", 0, CONTENT_UNKNOWN},
    {"text/x-vcard", "vcf", 0, CONTENT_UNKNOWN},
    {"text/x-imelody", "imy", 0, CONTENT_UNKNOWN},
    {"application/vnd.oma.drm.message", "dm", 2, CONTENT_DRM},
    {"application/vnd.oma.drm.rights+xml", "dm", 2, CONTENT_DRM},
    {"application/vnd.oma.drm.rights+wbxml", "dm", 2, CONTENT_DRM},
    {"application/vnd.oma.drm.content", "dm", 2, CONTENT_DRM},
    {"application/vnd.oma.drm.dcf", "dm", 2, CONTENT_DRM},
    {"application/vnd.oma.dd+xml", "dd", 2, CONTENT_DOWNLOAD_DESCRIPTOR},
    {"text/vnd.sun.j2me.app-descriptor", "jad", 2, CONTENT_JAD},
    {"application/vnd.oma.drm.roap-pdu+xml", "", 0, CONTENT_UNKNOWN},
    {"application/vnd.oma.drm.roap-trigger+xml", "", 0, CONTENT_UNKNOWN},
    {"application/vnd.oma.drm.ro+xml", "", 0, CONTENT_UNKNOWN},
    {"application/octet-stream", "", 0, CONTENT_UNKNOWN},
    {"message/rfc822", "mime", 2, CONTENT_MIME_ARCHIVE},
    {"multipart/related", "mime", 2, CONTENT_MIME_ARCHIVE},
    {"multipart/x-mixed-replace", "", 2, CONTENT_MULTIPART},
    {"multipart/mixed", "", 2, CONTENT_MULTIPART},
    {nullptr, nullptr, 0, CONTENT_UNKNOWN},
};

}  // namespace

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
  }
  return true;
}

constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]) - 1;

}  // namespace

std::span<const MimeBuiltInRow> BuiltInMimeRows() noexcept { return {kRows, kRowCount}; }

const MimeBuiltInRow& BuiltInMimeEndRow() noexcept { return kRows[kRowCount]; }

const MimeBuiltInRow* FindBuiltInMimeRow(std::string_view mime_type) noexcept {
  for (const MimeBuiltInRow& row : BuiltInMimeRows()) {
    if (EqualsNoCase(row.mime_type, mime_type)) return &row;
  }
  return nullptr;
}

bool ExtensionListHolds(std::string_view list, std::string_view extension) noexcept {
  if (extension.empty()) return false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of(",. ", start);
    if (end == std::string_view::npos) end = list.size();
    if (EqualsNoCase(list.substr(start, end - start), extension)) return true;
    start = end + 1;
  }
  return false;
}

const char* BuiltInMimeTypeForExtension(std::string_view extension) noexcept {
  for (const MimeBuiltInRow& row : BuiltInMimeRows()) {
    if (ExtensionListHolds(row.extensions, extension)) return row.mime_type;
  }
  return nullptr;
}

const char* MimeTypeForContentCode(int content_code) noexcept {
  if (content_code == CONTENT_UNKNOWN || content_code == CONTENT_UNDETERMINED) return nullptr;
  for (const MimeBuiltInRow& row : BuiltInMimeRows()) {
    if (row.content_code == content_code) return row.mime_type;
  }
  return nullptr;
}

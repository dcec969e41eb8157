/*
 * Builds the HTML page for a message by appending text to the document URL's data, in passes that
 * can repeat while the message is still arriving. Display on the top part writes the page start
 * and header document once, hands the bodies down through WriteBody, and closes the page when the
 * top part is finished. MIME_DISPLAYED is the state shared between the steps: a part that has been
 * dealt with carries it, and a part left without it can become an attachment link at the page end.
 * A failing step returns its status at once, leaving what was already written.
 */
#include "core/mail/mime_display.h"

#include "core/base/string_ids.h"
#include "core/encodings/mime/header_value_decode.h"
#include "core/mail/mime_part_list.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "core/xml/xml_namespaces.h"

namespace {

constexpr int32_t HEADER_CONTENT_ID = 9;

// Headers with a translated label. A header that is not listed, such as X-Mailer, is shown under
// its own name.
const struct {
  const char* name;
  int32_t id;
} SHOWN_NAMES[] = {
    {"Bcc", STR_MAIL_HEADER_BCC},
    {"Cc", STR_MAIL_HEADER_CC},
    {"Date", STR_MAIL_HEADER_DATE},
    {"Followup-To", STR_MAIL_HEADER_FOLLOWUP_TO},
    {"From", STR_MAIL_HEADER_FROM},
    {"Newsgroups", STR_MAIL_HEADER_NEWSGROUPS},
    {"Organization", STR_MAIL_HEADER_ORGANIZATION},
    {"Reply-To", STR_MAIL_HEADER_REPLY_TO},
    {"Resent-From", STR_MAIL_HEADER_RESENT_FROM},
    {"Subject", STR_MAIL_HEADER_SUBJECT},
    {"To", STR_MAIL_HEADER_TO},
};

// The view borrows the string's buffer, so the string must outlive it and stay unchanged while it
// is in use.
std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// Raw is for markup that goes out as it stands. Values taken from the message or from URLs go
// through Escaped, so that a less-than sign in a subject cannot open a tag.
Status Raw(const UrlHandle& url, std::u16string_view text) { return AppendGeneratedText(url, GENERATED_RAW, text); }
Status Escaped(const UrlHandle& url, std::u16string_view text) {
  return AppendGeneratedText(url, GENERATED_ESCAPED, text);
}

// Without a configured style file the relative name mime.css is used.
Status StyleFile(const MimeMessageContext& context, UniString* out) {
  return out->Set(context.StyleFile().IsEmpty() ? u"mime.css" : context.StyleFile().CStr());
}

// The start tag of a mail markup document's root.
Status WriteMarkupStart(const UrlHandle& url) {
  // The root element stays open here; WriteHeaderDocument closes it after the header fields.
  RETURN_IF_ERROR(Raw(url, u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<vmx:mime xmlns:vmx=\""));
  RETURN_IF_ERROR(Raw(url, XML_VMX_NAMESPACE));
  RETURN_IF_ERROR(Raw(url, u"\" xmlns:html=\""));
  RETURN_IF_ERROR(Raw(url, XML_XHTML_NAMESPACE));
  return Raw(url, u"\">\r\n");
}

// A document the page embeds: a part URL of the message served as UTF-16
// XML and loading until it is finished.
Status BeginMarkupDocument(const MimePartReader& part, std::u16string_view name, CacheContent* content,
                           UrlHandle* out) {
  AttachmentUrlRequest request;
  request.url_type = part.Settings().part_url_type;
  request.secure = part.Settings().secure;
  request.file_name = name;
  request.storage_kind = part.Settings().storage_kind;
  RETURN_IF_ERROR(CreateAttachmentUrl(part.Context()->Service(), request, out, nullptr));
  // An OK status with an empty handle is a failure as well, because everything below needs the
  // URL.
  if (out->IsEmpty()) return STATUS_NO_MEMORY;
  if (content) RETURN_IF_ERROR(content->AddPartUrl(*out, false, 0, false));
  RETURN_IF_ERROR(WriteMarkupStart(*out));
  // The content object is looked up only after the start tag has been written; if it is still
  // absent then, that is reported as out of memory.
  UrlResource* resource = out->EnsureResource();
  if (!resource || !resource->Content()) return STATUS_NO_MEMORY;
  resource->Content()->SetContentCode(1);
  RETURN_IF_ERROR(resource->Content()->SetMimeType("text/xml"));
  RETURN_IF_ERROR(out->SetStringAttribute(URL_STR_MIME_TYPE, "text/xml"));
  RETURN_IF_ERROR(out->SetIntAttribute(URL_INT_TRUSTED, 1));
  return out->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING);
}

Status UrlName(const UrlHandle& url, UniString* out) { return url.CopyUniStringAttribute(URL_USTR_NAME, out); }

// Relies on the codes from GIF to BMP being consecutive: a new code placed between them would
// count as an image too. SVG is tested by itself.
bool IsImageCode(int code) noexcept {
  return (code >= MIME_CODE_GIF && code <= MIME_CODE_BMP) || code == MIME_CODE_SVG;
}

}  // namespace

// ---- the page

Status MimePartReader::Display(const UrlHandle& document, CacheContent* content) {
  // Until the headers are processed there is nothing to show; returning OK lets a later pass try
  // again.
  if (!(flags_ & MIME_HEADERS_PROCESSED)) return STATUS_OK;
  const bool top = parent_ == nullptr;
  // A nested part is done with once displayed. The top part goes on, since its page end may still
  // be due.
  if (!top && (flags_ & MIME_DISPLAYED)) return STATUS_OK;
  if ((top || (flags_ & MIME_SHOW_HEADERS)) && !(flags_ & MIME_HEADERS_WRITTEN)) {
    // Set before writing, so that no later pass writes the headers a second time, even if a step
    // below fails.
    flags_ |= MIME_HEADERS_WRITTEN;
    if (top) RETURN_IF_ERROR(WritePageStart(document));
    RETURN_IF_ERROR(WriteHeaderDocument(document, content));
    if (top && !base_url_.IsEmpty()) {
      UrlResource* resource = document.EnsureResource();
      if (!resource) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(resource->SetUrlAttribute(URL_URL_BASE, base_url_));
    }
  }
  // WriteBody may return OK without the part being marked displayed, either because it waits for
  // more data or because it is left for a link. It is then called again on the next pass.
  if (!(flags_ & MIME_DISPLAYED)) RETURN_IF_ERROR(WriteBody(document, content));
  // Only the top part closes the page, and page_closed_ keeps further calls from adding a second
  // end.
  if (top && IsFinished() && !page_closed_) {
    page_closed_ = true;
    return WritePageEnd(document, content);
  }
  return STATUS_OK;
}

// Opens the page up to and including the body tag, which WritePageEnd closes. The title is the
// decoded subject; without a Subject value it stays empty.
Status MimePartReader::WritePageStart(const UrlHandle& document) {
  RETURN_IF_ERROR(Raw(document, u"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Strict//EN\">\r\n"
                                u"<html>\r\n<head>\r\n<title>"));
  // Written first, the page is generated HTML; now it is UTF-16 as well.
  UrlHandle page = document;
  RETURN_IF_ERROR(page.SetStringAttribute(URL_STR_MIME_TYPE, "text/html"));
  RETURN_IF_ERROR(page.SetStringAttribute(URL_STR_CHARSET, "utf-16"));
  if (const NameValueItem* subject = headers_->FindByName("Subject", NV_FIND_WITH_VALUE)) {
    UniString decoded;
    const char* cursor = subject->Value().data();
    // The arguments match those in WriteHeaderFields, so the title and the header list decode the
    // subject alike, including a forced charset.
    RETURN_IF_ERROR(DecodeHeaderValue(&decoded, &cursor, subject->Value().size(), true, false,
                                      context_->ForcedCharset().CStr(), nullptr));
    RETURN_IF_ERROR(Escaped(document, View(decoded)));
  }
  RETURN_IF_ERROR(Raw(document, u"</title>\r\n<link rel=\"stylesheet\" href=\""));
  UniString style;
  RETURN_IF_ERROR(StyleFile(*context_, &style));
  RETURN_IF_ERROR(Escaped(document, View(style)));
  RETURN_IF_ERROR(Raw(document, u"\">\r\n</head>\r\n\r\n<body>\r\n"));
  return page.SetIntAttribute(URL_INT_TRUSTED, 1);
}

// Writes to two places: the page gets an object that refers to headers.xml by its URL name, while
// the fields themselves go into that separate document. The URL therefore has to be made before
// the object can be written.
Status MimePartReader::WriteHeaderDocument(const UrlHandle& document, CacheContent* content) {
  UrlHandle headers;
  RETURN_IF_ERROR(BeginMarkupDocument(*this, u"headers.xml", content, &headers));
  if (mime_code_ == MIME_CODE_RELATED && settings_.storage_kind != 1) return FinishGeneratedData(headers);
  UniString name;
  RETURN_IF_ERROR(UrlName(headers, &name));
  RETURN_IF_ERROR(Raw(document, u"<div class=\"headers\"><object type=\""));
  RETURN_IF_ERROR(Raw(document, MAIL_MARKUP_TYPE));
  RETURN_IF_ERROR(Raw(document, u"\" data=\""));
  RETURN_IF_ERROR(Escaped(document, View(name)));
  RETURN_IF_ERROR(Raw(document, u"\">Mail headers</object></div>\r\n"));
  UniString style;
  RETURN_IF_ERROR(StyleFile(*context_, &style));
  RETURN_IF_ERROR(Raw(headers, u"<html:link rel=\"stylesheet\" href=\""));
  // This document is XML, so its values need the XML escaping instead of Escaped.
  RETURN_IF_ERROR(AppendGeneratedText(headers, GENERATED_XML_ESCAPED, View(style)));
  RETURN_IF_ERROR(Raw(headers, u"\" />\r\n<vmx:headers><vmx:hgrp>\r\n"));
  RETURN_IF_ERROR(WriteHeaderFields(headers));
  RETURN_IF_ERROR(Raw(headers, u"</vmx:hgrp></vmx:headers>\r\n</vmx:mime>\r\n"));
  return FinishGeneratedData(headers);
}

// Writes one entry for each stored header in list order, so a repeated header gives repeated
// entries. Each entry has a stable lower-case name as its attribute and a label that may be
// translated: Subject always gives the attribute "subject", whatever the language of the label.
Status MimePartReader::WriteHeaderFields(const UrlHandle& headers) {
  for (const NameValueItem* item = headers_->First(); item; item = headers_->Next(item)) {
    UniString value;
    const char* cursor = item->Value().data();
    RETURN_IF_ERROR(DecodeHeaderValue(&value, &cursor, item->Value().size(), true, false,
                                      context_->ForcedCharset().CStr(), nullptr));
    UniString name;
    UniString lower;
    RETURN_IF_ERROR(name.SetFrom8(item->Name().data(), static_cast<int>(item->Name().size())));
    RETURN_IF_ERROR(lower.Set(name.CStr()));
    // Changes ASCII letters only, independent of the locale: 'A' is 65 and becomes 97, which is
    // 'a'.
    for (uni_char* c = lower.Data(); c && *c; ++c) {
      if (*c >= u'A' && *c <= u'Z') *c = static_cast<uni_char>(*c + 32);
    }
    UniString shown;
    for (const auto& row : SHOWN_NAMES) {
      if (NameCompareNoCase(item->Name(), row.name) == 0) RETURN_IF_ERROR(context_->GetString(row.id, &shown));
    }
    // The label is empty for an unlisted header, and also when the lookup returned OK without a
    // text, as MimeLanguageString does without a language manager. The header's own name then
    // stands in.
    if (shown.IsEmpty()) RETURN_IF_ERROR(shown.Set(name.CStr()));
    RETURN_IF_ERROR(Raw(headers, u"    <vmx:hdr name=\""));
    RETURN_IF_ERROR(AppendGeneratedText(headers, GENERATED_XML_ESCAPED, View(lower)));
    RETURN_IF_ERROR(Raw(headers, u"\"><vmx:n>"));
    RETURN_IF_ERROR(AppendGeneratedText(headers, GENERATED_XML_ESCAPED, View(shown)));
    RETURN_IF_ERROR(Raw(headers, u"</vmx:n><vmx:v>"));
    RETURN_IF_ERROR(AppendGeneratedText(headers, GENERATED_XML_ESCAPED, View(value)));
    RETURN_IF_ERROR(Raw(headers, u"</vmx:v></vmx:hdr>\r\n"));
  }
  return STATUS_OK;
}

// The links come last because it is settled only now which parts were displayed. Anything to be
// added to the page belongs before the closing tags and FinishGeneratedData.
Status MimePartReader::WritePageEnd(const UrlHandle& document, CacheContent* content) {
  if (NeedsAttachmentLink()) RETURN_IF_ERROR(WriteAttachmentLinks(document, content, true));
  if (HasDecodingError()) {
    UniString notice;
    RETURN_IF_ERROR(context_->GetString(STR_MAIL_DECODING_ERROR, &notice));
    RETURN_IF_ERROR(Raw(document, u"<div id='qp_error'>"));
    RETURN_IF_ERROR(Escaped(document, View(notice)));
    RETURN_IF_ERROR(Raw(document, u"</div>\r\n"));
  }
  RETURN_IF_ERROR(Raw(document, u"</body>\r\n</html>\r\n"));
  return FinishGeneratedData(document);
}

// ---- single parts

Status RegisterPartUrls(const MimeBodyPart& part, CacheContent* content) {
  if (!content) return STATUS_OK;
  for (const UrlHandle* alias : {&part.LocationAlias(), &part.NameAlias(), &part.CidUrl()}) {
    if (!alias->IsEmpty()) RETURN_IF_ERROR(content->AddPartUrl(*alias, false, 0, false));
  }
  const UrlHandle url = part.GetPartUrl();
  if (url.IsEmpty()) return STATUS_OK;
  // The part URL is entered together with whether the part is already displayed; the aliases above
  // are entered with false.
  return content->AddPartUrl(url, (part.Flags() & MIME_DISPLAYED) != 0, 0, false);
}

// The URLs are registered even if no link follows: a displayed part, a false show or a missing
// part URL ends the method only after that step.
Status MimeBodyPart::WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) {
  RETURN_IF_ERROR(RegisterPartUrls(*this, content));
  if ((Flags() & MIME_DISPLAYED) || !show || part_url_.IsEmpty()) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(UrlName(part_url_, &name));
  if (name.IsEmpty()) return STATUS_OK;
  UniString text;
  RETURN_IF_ERROR(part_url_.CopyUniStringAttribute(URL_USTR_FILE_NAME, &text));
  // The link text falls back from the URL's file name to file_name_, then part_name_, then the URL
  // name. That last one was tested above, so the link always has some text.
  if (text.IsEmpty()) RETURN_IF_ERROR(text.Set(file_name_.IsEmpty() ? part_name_.CStr() : file_name_.CStr()));
  if (text.IsEmpty()) RETURN_IF_ERROR(text.Set(name.CStr()));
  UrlHandle icon;
  if (!Context()->IconFolder().IsEmpty()) {
    UniString icon_name;
    RETURN_IF_ERROR(icon_name.Set(u"file://localhost/"));
    // The prefix already ends with a slash, so leading ones are dropped: /opt/images becomes
    // opt/images before the icon's file name is added.
    const uni_char* folder = Context()->IconFolder().CStr();
    while (*folder == u'/') ++folder;
    RETURN_IF_ERROR(icon_name.Append(folder));
    RETURN_IF_ERROR(icon_name.Append(u"/file.gif"));
    RETURN_IF_ERROR(Context()->Service()->MakeUrl(&icon, &part_url_, View(icon_name), false));
    if (!icon.IsEmpty()) {
      if (content) RETURN_IF_ERROR(content->AddPartUrl(icon, false, 0, false));
      if (Flags() & MIME_SECURE) RETURN_IF_ERROR(icon.SetIntAttribute(URL_INT_PROTECTED, 1));
    }
  }
  RETURN_IF_ERROR(Raw(document, u"<div class=\"attachments\"><a href=\""));
  RETURN_IF_ERROR(Escaped(document, View(name)));
  RETURN_IF_ERROR(Raw(document, u"\""));
  // The link's start tag is still open at this point. Each branch has to end it, one before the
  // image and the other after a class for the missing icon.
  if (!icon.IsEmpty()) {
    UniString icon_text;
    RETURN_IF_ERROR(UrlName(icon, &icon_text));
    RETURN_IF_ERROR(Raw(document, u"><img src=\""));
    RETURN_IF_ERROR(Escaped(document, View(icon_text)));
    RETURN_IF_ERROR(Raw(document, u"\" alt=\"attachment\"/>"));
  } else {
    RETURN_IF_ERROR(Raw(document, u" class=\"unknown\">"));
  }
  RETURN_IF_ERROR(Escaped(document, View(text)));
  return Raw(document, u"</a></div>\r\n");
}

// An image waits until it is finished and is then shown even if it was sent as an attachment.
// Other parts are embedded at once, possibly while their data still arrives, except attachments:
// they return without MIME_DISPLAYED, so that WriteAttachmentLinks can link them.
Status MimeEmbeddedPart::WriteBody(const UrlHandle& document, CacheContent* content) {
  RETURN_IF_ERROR(RegisterPartUrls(*this, content));
  const UrlHandle url = GetPartUrl();
  if (url.IsEmpty()) return STATUS_OK;
  // The part's own Content-Location takes precedence over BaseUrl(). It is stored on the resource
  // before the object that refers to the part is written.
  const UrlHandle& base = ContentLocation().IsEmpty() ? BaseUrl() : ContentLocation();
  if (!base.IsEmpty()) {
    UrlResource* resource = url.EnsureResource();
    if (!resource) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(resource->SetUrlAttribute(URL_URL_BASE, base));
  }
  UniString name;
  RETURN_IF_ERROR(UrlName(url, &name));
  ByteString type;
  RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type));
  // The object's type attribute needs some value, so a part without a type is given as plain
  // binary data.
  if (type.IsEmpty()) RETURN_IF_ERROR(type.Set("application/octet-stream"));
  UniString wide_type;
  RETURN_IF_ERROR(wide_type.SetFrom8(type.CStr()));
  if (name.IsEmpty()) {
    // Without a name there is nothing to embed or link, so the part is marked as dealt with and
    // later passes skip it.
    SetFlag(MIME_DISPLAYED);
    return STATUS_OK;
  }
  if (IsImageCode(MimeCode())) {
    if (!IsFinished()) return STATUS_OK;
    RETURN_IF_ERROR(Raw(document, u"<div class=\"attachments\"><object type=\""));
    RETURN_IF_ERROR(Escaped(document, View(wide_type)));
    RETURN_IF_ERROR(Raw(document, u"\" data=\""));
    RETURN_IF_ERROR(Escaped(document, View(name)));
    RETURN_IF_ERROR(Raw(document, u"\">Attachment</object></div>\r\n"));
    SetFlag(MIME_DISPLAYED);
    return STATUS_OK;
  }
  if (IsAttachment()) return STATUS_OK;
  RETURN_IF_ERROR(Raw(document, u"    <div class='document'>\r\n      <object frameborder=\"0\" "
                                u"style=\"min-width:100%; height:auto;\" type=\""));
  RETURN_IF_ERROR(Escaped(document, View(wide_type)));
  RETURN_IF_ERROR(Raw(document, u"\" data=\""));
  RETURN_IF_ERROR(Escaped(document, View(name)));
  RETURN_IF_ERROR(Raw(document, u"\">\r\n        "));
  RETURN_IF_ERROR(AppendGeneratedText(document, GENERATED_ESCAPED_LINKS, View(name)));
  RETURN_IF_ERROR(Raw(document, u"\r\n      </object>\r\n    </div>\r\n"));
  SetFlag(MIME_DISPLAYED);
  return STATUS_OK;
}

// The object is written only once the part is complete. An attachment never gets that far and
// keeps MIME_DISPLAYED unset, which leaves it for the attachment links.
Status MimeHtmlPart::WriteBody(const UrlHandle& document, CacheContent* content) {
  RETURN_IF_ERROR(RegisterPartUrls(*this, content));
  const UrlHandle url = GetPartUrl();
  if (url.IsEmpty() || !IsFinished() || IsAttachment()) return STATUS_OK;
  const UrlHandle& base = ContentLocation().IsEmpty() ? BaseUrl() : ContentLocation();
  if (!base.IsEmpty()) {
    UrlResource* resource = url.EnsureResource();
    if (!resource) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(resource->SetUrlAttribute(URL_URL_BASE, base));
  }
  int32_t number = 1;
  if (content) {
    // The URL is entered as displayed, and the count read afterwards makes the object's id: with
    // three parts in the content it is vmx_body_part_3. Without a content object the number stays
    // 1.
    RETURN_IF_ERROR(content->AddPartUrl(url, true, 0, true));
    number = content->PartCount();
  }
  UniString name;
  RETURN_IF_ERROR(UrlName(url, &name));
  UniString start;
  RETURN_IF_ERROR(start.AppendFormat(u"<div class=\"htmlpart\"><object id=\"vmx_body_part_%d\" type=\"text/html\" data=\"",
                                     number));
  RETURN_IF_ERROR(Raw(document, View(start)));
  RETURN_IF_ERROR(Escaped(document, View(name)));
  RETURN_IF_ERROR(Raw(document, u"\">Mail body</object></div>\r\n"));
  SetFlag(MIME_DISPLAYED);
  return STATUS_OK;
}

// ---- composite parts

Status MimePartList::WriteBody(const UrlHandle& document, CacheContent* content) {
  // A part that still waits for data returns OK and does not hold back the parts after it.
  // Displayed parts return at once, so going through the whole list on each pass writes nothing
  // twice.
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) RETURN_IF_ERROR(part->Display(document, content));
  return STATUS_OK;
}

Status MimePartList::WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) {
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
    // On the way down show can only turn from true to false, so a list that hides its links hides
    // those of all parts nested in it. The URLs are still registered.
    RETURN_IF_ERROR(part->WriteAttachmentLinks(document, content, show && show_links_));
  }
  return STATUS_OK;
}

Status MimeMultiBody::WriteBody(const UrlHandle& document, CacheContent* content) {
  if (!alternative_) return MimePartList::WriteBody(document, content);
  // The choice can change while parts arrive; it is made once complete.
  if (!IsFinished()) return STATUS_OK;
  MimePartReader* chosen = ChooseAlternative();
  if (!chosen) return STATUS_OK;
  // Has to come before Display, since the body writers test whether the part is an attachment and
  // would leave it unshown.
  chosen->ShowInline();
  return chosen->Display(document, content);
}

// Only the chosen alternative can get a link. The others are passed over, so that a message does
// not list its own second version as an attachment.
Status MimeMultiBody::WriteAttachmentLinks(const UrlHandle& document, CacheContent* content, bool show) {
  if (!alternative_) return MimePartList::WriteAttachmentLinks(document, content, show);
  MimePartReader* chosen = ChooseAlternative();
  return chosen ? chosen->WriteAttachmentLinks(document, content, show) : STATUS_OK;
}

// Shows the root and takes the other parts as its resources if each has a Content-ID or a
// Content-Location to be referred to by. With a root and two images that both have a Content-ID,
// all three are marked displayed and get no link. If one image has neither, the loop that marks
// them is skipped and both images can still appear as links.
Status MimeRelatedPart::WriteBody(const UrlHandle& document, CacheContent* content) {
  if (!IsFinished()) return STATUS_OK;
  MimePartReader* root = Root();
  if (root) RETURN_IF_ERROR(root->Display(document, content));
  bool all_resources = true;
  for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) {
    if (part == root) continue;
    const bool named = part->Headers().FindById(HEADER_CONTENT_ID, NV_FIND_WITH_VALUE) ||
                       !part->ContentLocation().IsEmpty();
    if (!named) all_resources = false;
  }
  if (all_resources) {
    for (MimePartReader* part = FirstPart(); part; part = NextPart(part)) part->SetFlag(MIME_DISPLAYED);
  }
  SetFlag(MIME_DISPLAYED);
  return STATUS_OK;
}

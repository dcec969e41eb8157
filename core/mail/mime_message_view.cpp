/*
 * Turns a plain text part into an XML document of its own and embeds that in the page as an
 * object. WriteBody runs once per display pass: Begin writes the document's start and the object,
 * TakeText fetches decoded text and writes the lines that are complete, and End closes the
 * document when the text has run out. begun_ and reader_ hold the stage, as a begun view without a
 * reader is finished. The quote level, signature and paragraph fields record which elements are
 * open, so they must change together with the markup.
 */
#include "core/mail/mime_message_view.h"

#include "core/mail/mime_display.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_namespaces.h"

namespace {

constexpr int32_t WORD_DELSP = 11;
constexpr int32_t WORD_FORMAT = 14;

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

bool IsBlankLine(std::u16string_view line) noexcept {
  for (uni_char c : line) {
    if (c != u' ' && c != u'\t') return false;
  }
  return true;
}

}  // namespace

MimeMessageView::~MimeMessageView() = default;

Status MimeMessageView::Put(std::u16string_view markup) {
  return AppendGeneratedText(view_url_, GENERATED_RAW, markup);
}

// Returning OK with begun_ still false means that nothing was written; WriteBody stops there and a
// later pass may try again.
Status MimeMessageView::Begin(const UrlHandle& document, CacheContent* content) {
  const UrlHandle url = GetPartUrl();
  if (url.IsEmpty()) return STATUS_OK;
  const NameValueItem* format = ContentTypeParameter(WORD_FORMAT);
  if (format && NameCompareNoCase(format->Value(), "flowed") == 0) {
    const NameValueItem* delsp = ContentTypeParameter(WORD_DELSP);
    // DelSp counts only together with format=flowed; without that, mode_ keeps its initial value.
    mode_ = delsp && NameCompareNoCase(delsp->Value(), "yes") == 0 ? Mode::FLOWED_DELSP : Mode::FLOWED;
  }
  UrlResource* resource = url.EnsureResource();
  CacheContent* own = resource ? resource->Content() : nullptr;
  if (!own) return STATUS_OK;
  if (IsFinished() && own->Size() == 0) {
    // A piece without text shows nothing.
    SetFlag(MIME_DISPLAYED);
    return STATUS_OK;
  }
  const Status made = own->CreateReader(nullptr, false, false, nullptr, CONTENT_TEXT, CharsetId(), &reader_);
  // Without charset decoding the text cannot be read: it stays a link.
  if (made == STATUS_NOT_SUPPORTED) return STATUS_OK;
  RETURN_IF_ERROR(made);
  begun_ = true;
  AttachmentUrlRequest request;
  request.url_type = Settings().part_url_type;
  request.secure = Settings().secure;
  request.file_name = u"plain.xml";
  request.storage_kind = Settings().storage_kind;
  RETURN_IF_ERROR(CreateAttachmentUrl(Context()->Service(), request, &view_url_, nullptr));
  if (view_url_.IsEmpty()) return STATUS_NO_MEMORY;
  view_pin_.SetUrl(view_url_);
  int32_t number = 1;
  if (content) {
    RETURN_IF_ERROR(content->AddPartUrl(view_url_, true, 0, true));
    number = content->PartCount();
  }
  RETURN_IF_ERROR(Put(u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<vmx:mime xmlns:vmx=\""));
  UrlResource* view = view_url_.EnsureResource();
  if (!view || !view->Content()) return STATUS_NO_MEMORY;
  view->Content()->SetContentCode(CONTENT_XML);
  RETURN_IF_ERROR(view->Content()->SetMimeType("text/xml"));
  RETURN_IF_ERROR(view_url_.SetStringAttribute(URL_STR_MIME_TYPE, "text/xml"));
  RETURN_IF_ERROR(view_url_.SetIntAttribute(URL_INT_TRUSTED, 1));
  RETURN_IF_ERROR(view_url_.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING));
  RETURN_IF_ERROR(Put(XML_VMX_NAMESPACE));
  RETURN_IF_ERROR(Put(u"\" xmlns:html=\""));
  RETURN_IF_ERROR(Put(XML_XHTML_NAMESPACE));
  RETURN_IF_ERROR(Put(u"\">\r\n<html:link rel=\"stylesheet\" href=\"file://localhost/"));
  const UniString& style = Context()->StyleFile();
  RETURN_IF_ERROR(AppendGeneratedText(view_url_, GENERATED_XML_ESCAPED,
                                      style.IsEmpty() ? std::u16string_view(u"mime.css") : View(style)));
  RETURN_IF_ERROR(Put(u"\" />\r\n<vmx:body xml:id='vmx_body_start'>\r\n<vmx:div xml:id='"));
  RETURN_IF_ERROR(Put(mode_ == Mode::WRAPPED ? u"wrapped" : u"flowed"));
  // Quote level 0 has a vmx:ql element too, so there is always one more of them open than
  // quote_level_ says.
  RETURN_IF_ERROR(Put(u"' html:class='plaintext'>\r\n<vmx:ql html:class='L0'>\r\n<vmx:p>"));
  paragraph_opened_ = true;

  UniString start;
  RETURN_IF_ERROR(start.AppendFormat(
      u"<div class=\"plainpart\"><object id=\"vmx_body_part_%d\" type=\"application/vnd.nimbo.vmx+xml\" data=\"",
      number));
  RETURN_IF_ERROR(AppendGeneratedText(document, GENERATED_RAW, View(start)));
  UniString name;
  RETURN_IF_ERROR(view_url_.CopyUniStringAttribute(URL_USTR_NAME, &name));
  RETURN_IF_ERROR(AppendGeneratedText(document, GENERATED_ESCAPED, View(name)));
  return AppendGeneratedText(document, GENERATED_RAW, u"\">Mail body</object></div>\r\n");
}

// The paragraph is closed before the nesting changes, because quote elements enclose paragraphs.
// Going from level 0 to 2 opens L1 and L2 and then a new paragraph; going back to 1 closes one
// element. The paragraph flag tells WriteLine not to open another.
Status MimeMessageView::SetQuoteLevel(int level) {
  if (level == quote_level_) return STATUS_OK;
  RETURN_IF_ERROR(Put(u"</vmx:p>\r\n"));
  for (; quote_level_ > level; --quote_level_) RETURN_IF_ERROR(Put(u"  </vmx:ql>\r\n"));
  while (quote_level_ < level) {
    ++quote_level_;
    UniString open;
    RETURN_IF_ERROR(open.AppendFormat(u"  <vmx:ql html:class='L%d'>\r\n", quote_level_));
    RETURN_IF_ERROR(Put(View(open)));
  }
  RETURN_IF_ERROR(Put(u"  <vmx:p>"));
  paragraph_opened_ = true;
  soft_break_ = false;
  return STATUS_OK;
}

Status MimeMessageView::WriteLine(std::u16string_view line, bool has_line_end, bool more_follows) {
  bool signature_changed = false;
  if (!in_signature_) {
    int depth = 0;
    size_t marks = 0;
    while (marks < line.size() && line[marks] == u'>') ++marks;
    // All marks are removed from the line, but the nesting stops at MAX_QUOTE_LEVEL. Only an
    // unbroken run counts: ">> hi" is level 2 with the text "hi", while "> > hi" is level 1 with
    // the text "> hi".
    depth = marks > MAX_QUOTE_LEVEL ? MAX_QUOTE_LEVEL : static_cast<int>(marks);
    RETURN_IF_ERROR(SetQuoteLevel(depth));
    line.remove_prefix(marks);
    if (marks > 0 && !line.empty() && line.front() == u' ') line.remove_prefix(1);
  }
  bool opens_signature = false;
  if (quote_level_ == 0) {
    // The delimiter opens a signature only outside quotes and with something after it, so a
    // message that merely ends in "-- " shows it as text.
    if (!in_signature_ && line == u"-- " && has_line_end && more_follows) {
      RETURN_IF_ERROR(Put(u"</vmx:p>\r\n  <vmx:sig><vmx:p>"));
      in_signature_ = true;
      signature_changed = true;
      opens_signature = true;
    } else if (in_signature_ && line == u"------------------------------") {
      RETURN_IF_ERROR(Put(u"</vmx:p>\r\n  </vmx:sig>\r\n  <vmx:p>"));
      in_signature_ = false;
      signature_changed = true;
      soft_break_ = false;
    }
  }
  // A line starts a new paragraph unless the line before ended in a space or a step above has just
  // opened one. "Hello " followed by "world" gives two line elements in one paragraph.
  if (!soft_break_ && !paragraph_opened_ && !signature_changed) RETURN_IF_ERROR(Put(u"</vmx:p>\r\n  <vmx:p>"));
  paragraph_opened_ = false;
  const bool flowed = mode_ != Mode::WRAPPED;
  if (IsBlankLine(line)) {
    RETURN_IF_ERROR(Put(u"<vmx:l html:class='lf'>&#160;</vmx:l>"));
  } else {
    std::u16string_view shown = line;
    // An empty line counts as blank, so front() is valid here. The space is removed after the
    // quote marks were counted: " >x" in flowed text is not a quote and shows as ">x".
    if (flowed && quote_level_ == 0 && shown.front() == u' ') shown.remove_prefix(1);
    if (mode_ == Mode::FLOWED_DELSP && !shown.empty() && shown.back() == u' ') shown.remove_suffix(1);
    RETURN_IF_ERROR(Put(u"<vmx:l>"));
    RETURN_IF_ERROR(AppendGeneratedText(view_url_, GENERATED_XML_ESCAPED_LINKS, shown));
    RETURN_IF_ERROR(Put(u"</vmx:l>"));
  }
  // Tests line and not shown, because DelSp may have removed the very space that marks the soft
  // break. The signature delimiter also ends in a space but must not join the next line.
  soft_break_ = !opens_signature && !line.empty() && line.back() == u' ';
  return STATUS_OK;
}

Status MimeMessageView::TakeText(bool* ended) {
  // Everything the reader has now; a stage may hold some back for a pull.
  bool more = true;
  while (more) {
    const size_t bytes = reader_->FetchMore(&more);
    // The text is UTF-16, so an odd last byte stays in the reader: of 7 bytes, 3 units are taken
    // and 6 bytes discarded.
    const size_t units = bytes / 2;
    const uni_char* text = reinterpret_cast<const uni_char*>(reader_->Data());
    if (units > 0) RETURN_IF_ERROR(pending_.Append(text, static_cast<int>(units)));
    reader_->Discard(units * 2);
    if (units == 0 && bytes < 2) break;
  }
  *ended = IsFinished() && reader_->IsFinished();
  std::u16string_view all = View(pending_);
  size_t done = 0;
  while (done < all.size()) {
    const size_t end = all.find_first_of(u"\r\n", done);
    if (end == std::u16string_view::npos) {
      const std::u16string_view rest = all.substr(done);
      // A long unfinished line is written early so that it need not wait for its end, but a colon
      // in it keeps it pending. Its remainder is later handled as a line of its own.
      const bool long_text = rest.size() > LONG_TEXT && rest.find(u':') == std::u16string_view::npos;
      if (!*ended && !long_text) break;
      RETURN_IF_ERROR(WriteLine(rest, false, false));
      done = all.size();
      break;
    }
    // A CR at the end may still get its LF.
    if (all[end] == u'\r' && end + 1 == all.size() && !*ended) break;
    // CR LF counts as one line end: in "a\r\nb" the end is at 1 and the next line starts at 3.
    const size_t next = all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n' ? end + 2 : end + 1;
    RETURN_IF_ERROR(WriteLine(all.substr(done, end - done), true, next < all.size() || !*ended));
    done = next;
  }
  // Only written text is removed: "one\r\ntwo" drops 5 units and keeps "two" for the next pass.
  // The view in all must not be used after this.
  pending_.Delete(0, static_cast<int>(done));
  return STATUS_OK;
}

// Dropping the reader makes later WriteBody calls return early. Elements are closed from the
// inside out, and the loop runs down to 0 to include the outermost quote element: at level 2 it
// closes three.
Status MimeMessageView::End() {
  reader_.reset();
  SetFlag(MIME_DISPLAYED);
  RETURN_IF_ERROR(Put(u"</vmx:p>\r\n"));
  if (in_signature_) RETURN_IF_ERROR(Put(u"  </vmx:sig>\r\n"));
  for (int level = quote_level_; level >= 0; --level) RETURN_IF_ERROR(Put(u"  </vmx:ql>\r\n"));
  RETURN_IF_ERROR(Put(u"</vmx:div>\r\n</vmx:body>\r\n</vmx:mime>"));
  return FinishGeneratedData(view_url_);
}

Status MimeMessageView::WriteBody(const UrlHandle& document, CacheContent* content) {
  RETURN_IF_ERROR(RegisterPartUrls(*this, content));
  if (!begun_) {
    RETURN_IF_ERROR(Begin(document, content));
    if (!begun_) return STATUS_OK;
  }
  // The view was already ended in an earlier pass.
  if (!reader_) return STATUS_OK;
  bool ended = false;
  RETURN_IF_ERROR(TakeText(&ended));
  return ended ? End() : STATUS_OK;
}

#include "core/forms/submit/form_submission.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/containers/ptr_vector.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/forms/association/form_association.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/list_field_value.h"
#include "core/forms/submit/file_list.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/net/post_part.h"
#include "core/prefs/pref_group.h"
#include "core/url/pages/text_to_html.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The user group's "Entities In Forms".
constexpr int32_t UI_ENTITIES_IN_FORMS = 8;
// An image button's name with ".x" and its zero must stay below this.
constexpr size_t kLongestImageName = 8192;
constexpr char kMailSubject[] = "Form posted from Nimbo";
constexpr char kSubmissionNamespace[] = "uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32";

bool IsHtml(const MarkupNode* element, int32_t type) {
  return element != nullptr && element->Type() == type &&
         element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

const uni_char* HtmlText(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(
      element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

bool HasHtml(const MarkupNode* element, int32_t code) {
  return element != nullptr && element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The submitter's attribute when it has one, else the form's.
const MarkupNode* AttributeOwner(const MarkupNode* submitter, const MarkupNode* form,
                                 int32_t code) {
  return HasHtml(submitter, code) ? submitter : form;
}

// A name or file name inside a quoted part header: CR, LF and '"' would end
// the parameter or the header, and the header refuses other controls, so
// they all travel escaped.
Status EscapeHeaderParameter(std::string_view text, ByteString* out) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  ByteString escaped;
  RETURN_IF_ERROR(escaped.Set(""));
  for (char c : text) {
    const auto unit = static_cast<unsigned char>(c);
    const bool escape = unit < 0x20 || unit == 0x7F || c == '"';
    const char piece[4] = {escape ? '%' : c, escape ? HEX[unit >> 4] : '\0',
                           escape ? HEX[unit & 15] : '\0', '\0'};
    RETURN_IF_ERROR(escaped.SetConcat(escaped.CStr(), piece));
  }
  return out->Set(escaped);
}

// The control's text as the charset count sees it.
Status ControlText(FormAssociationDocument* document, MarkupNode* control, UniString* out) {
  if (IsHtml(control, HTML_ELEMENT_OBJECT)) {
    return document->GetObjectFormValue(control, out) == 0 ? STATUS_OK : out->Set(u"");
  }
  FieldValue* value = FieldValue::Of(control);
  if (value == nullptr || value->GetKind() == FieldValue::KIND_KEYGEN) return out->Set(u"");
  if (value->GetKind() != FieldValue::KIND_LIST) return value->GetText(control, out);
  OwningPtrVector<UniString> options;
  RETURN_IF_ERROR(
      static_cast<ListFieldValue*>(value)->CollectSubmitValues(control, &options, true));
  RETURN_IF_ERROR(out->Set(u""));
  for (int32_t i = 0; i < options.GetCount(); ++i)
    RETURN_IF_ERROR(out->Append(options.Get(i)->CStr()));
  return STATUS_OK;
}

}  // namespace

ActionClass ClassifyActionUrl(const UrlHandle& url) {
  if (url.IsEmpty()) return ACTION_OTHER;
  switch (url.GetIntAttribute(URL_INT_REAL_TYPE)) {
    case 0:
      return ACTION_HTTP;
    case 1:
      return ACTION_FTP;
    case 4:
      return ACTION_FILE;
    case 35:
    case 36:
      return ACTION_EXTRA;
    case 32:
      return ACTION_DATA;
    case 7:
      return ACTION_MAILTO;
    case 11:
      return ACTION_JAVASCRIPT;
    default:
      return ACTION_OTHER;
  }
}

int32_t CountUnencodable(CharsetEncoder* encoder, std::u16string_view text) {
  char chunk[64];
  const char* source = reinterpret_cast<const char*>(text.data());
  int left = static_cast<int>(text.size() * sizeof(uni_char));
  while (left > 0) {
    int consumed = 0;
    const int written = encoder->Convert(source, left, chunk, sizeof chunk, &consumed);
    if (written < 0 || (written == 0 && consumed == 0)) break;
    source += consumed;
    left -= consumed;
  }
  (void)encoder->Finish(chunk);
  const int32_t count = encoder->ErrorCount();
  encoder->Reset();
  return count;
}

FormSubmission::FormSubmission(const UrlHandle& base_url, MarkupNode* form, MarkupNode* submitter,
                               int32_t x, int32_t y)
    : base_url_(base_url), submitter_(submitter), form_(form), image_x_(x), image_y_(y) {}

FormSubmission::~FormSubmission() = default;

void FormSubmission::GetRequestUrl(UrlHandle* out, FormSubmissionDocument* document,
                                   Status* status) {
  document_ = document;
  UrlHandle url;
  *status = RecoveryFrame::Run([&] { return ComposeRequestUrl(&url); });
  if (*status != STATUS_OK) {
    data_.Free();
    multipart_.reset();
    xml_root_.reset();
    file_group_ = nullptr;
    *out = UrlHandle();
    return;
  }
  *out = url;
}

Status FormSubmission::Encode(const uni_char* text, ByteString* out) {
  if (text == nullptr || *text == 0) return out->Set("");
  return out->SetEncoded(encoder_.get(), text);
}

Status FormSubmission::EncodeForMode(const uni_char* text, ByteString* out) {
  if (mode_ != SUBMIT_XML || text == nullptr || *text == 0) return Encode(text, out);
  // Markup's own characters would end the element the text goes in.
  uni_char* escaped =
      TextToHtmlNamespaced(text, static_cast<int32_t>(UniStrLen(text)), true, false);
  if (escaped == nullptr) return STATUS_NO_MEMORY;
  const Status status = Encode(escaped, out);
  CoreFree(escaped);
  return status;
}

Status FormSubmission::ComposeRequestUrl(UrlHandle* out) {
  if (document_ == nullptr || form_ == nullptr) return STATUS_OK;
  if (IsHtml(form_, HTML_ELEMENT_ISINDEX)) return ComposeIsindexUrl(out);
  // A WML go element's task is the WML context's; only HTML forms here.
  if (!IsHtml(form_, HTML_ELEMENT_FORM)) return STATUS_OK;
  method_ = AttributeOwner(submitter_, form_, HTML_ATTRIBUTE_METHOD)->GetFormMethod() == 1 ? 1 : 0;
  RETURN_IF_ERROR(ChooseCharset());
  UniString action;
  ActionClass action_class = ACTION_OTHER;
  RETURN_IF_ERROR(ResolveAction(&action, &action_class));
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Facade() == nullptr) return STATUS_ERROR;
  if (action_class == ACTION_JAVASCRIPT || action_class == ACTION_DATA) {
    return urls->Facade()->GetUrlRelative(out, base_url_, View(action.CStr()), false);
  }
  ByteString enctype;
  RETURN_IF_ERROR(GetEnctype(&enctype));
  if (action_class == ACTION_FTP && method_ == 1) method_ = FORM_METHOD_NEITHER;
  const std::string_view type(enctype.CStr());
  if (type == "application/x-www-form+xml") {
    mode_ = SUBMIT_XML;
    // The body says UTF-8, so its text is written in UTF-8, whatever the
    // form's charset would have been.
    RETURN_IF_ERROR(CharsetEncoder::Create("utf-8", &encoder_));
    RETURN_IF_ERROR(charset_.Set("UTF-8"));
  } else if (method_ == 1 && type == "multipart/form-data") {
    mode_ = SUBMIT_MULTIPART;
  } else if (type == "text/plain") {
    mode_ = SUBMIT_TEXT_PLAIN;
  } else {
    mode_ = SUBMIT_URLENCODED;
    RETURN_IF_ERROR(enctype.Set(""));
  }
  if (method_ == 0 && (action_class == ACTION_HTTP || action_class == ACTION_EXTRA))
    mode_ = SUBMIT_URLENCODED;
  if (method_ == 0 && action_class == ACTION_FTP) mode_ = SUBMIT_NO_DATA;
  const bool entities = ReadHostPrefInt(PREF_GROUP_UI, UI_ENTITIES_IN_FORMS, nullptr, 1) != 0;
  encoder_->SetEntityFallback(mode_ != SUBMIT_TEXT_PLAIN && entities);
  RETURN_IF_ERROR(StartMultipart(enctype));

  if (mode_ != SUBMIT_NO_DATA) {
    FormControlIterator walk;
    walk.SetIncludeObjects(true);
    walk.Init(document_, form_);
    MarkupNode* image = nullptr;
    for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
      const int32_t input_type = IsHtml(control, HTML_ELEMENT_INPUT) ? control->GetInputType() : 0;
      if (input_type == FORM_INPUT_PASSWORD) has_password_ = true;
      if (input_type == FORM_INPUT_IMAGE) {
        if (control == submitter_) image = control;
        continue;
      }
      RETURN_IF_ERROR(AddControl(control));
    }
    if (image != nullptr) RETURN_IF_ERROR(AddControl(image));
  }
  return BuildRequestUrl(out, action, action_class, enctype);
}

Status FormSubmission::ChooseCharset() {
  ByteString chosen;
  const uni_char* accept = HtmlText(form_, HTML_ATTRIBUTE_ACCEPT_CHARSET);
  if (!View(accept).empty()) {
    OwningPtrVector<UniString> names;
    bool utf8 = false;
    RETURN_IF_ERROR(ForEachToken(View(accept), u",", [&](std::u16string_view name) -> Status {
      Own<UniString> item = MakeOwn<UniString>();
      if (item == nullptr) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(item->Set(name.data(), static_cast<int>(name.size())));
      ByteString narrow;
      RETURN_IF_ERROR(narrow.SetFrom16(item->CStr()));
      if (EqualsIgnoringCase(narrow.CStr(), "utf-8")) utf8 = true;
      return names.Add(std::move(item));
    }));
    if (utf8) {
      RETURN_IF_ERROR(chosen.Set("utf-8"));
    } else if (names.GetCount() == 1) {
      RETURN_IF_ERROR(chosen.SetFrom16(names.Get(0)->CStr()));
    } else if (names.GetCount() > 1) {
      // One walk over the controls feeds every candidate the same text.
      OwningPtrVector<CharsetEncoder> encoders;
      Own<int64_t[]> counts = MakeOwnArray<int64_t>(static_cast<size_t>(names.GetCount()));
      if (counts == nullptr) return STATUS_NO_MEMORY;
      for (int32_t i = 0; i < names.GetCount(); ++i) {
        counts[i] = 0;
        Own<CharsetEncoder> encoder;
        const Status made =
            CharsetEncoder::CreateFromWideName(View(names.Get(i)->CStr()), &encoder);
        if (made == STATUS_NO_MEMORY) return made;
        // An unknown name keeps its place without an encoder.
        RETURN_IF_ERROR(encoders.Add(std::move(encoder)));
      }
      FormControlIterator walk;
      walk.SetIncludeObjects(true);
      walk.Init(document_, form_);
      for (MarkupNode* control = walk.Next(); control != nullptr; control = walk.Next()) {
        UniString text;
        RETURN_IF_ERROR(ControlText(document_, control, &text));
        for (int32_t i = 0; i < encoders.GetCount(); ++i) {
          if (encoders.Get(i) == nullptr) continue;
          counts[i] += CountUnencodable(encoders.Get(i), View(text.CStr()));
        }
      }
      int32_t best = -1;
      for (int32_t i = 0; i < encoders.GetCount(); ++i) {
        if (encoders.Get(i) == nullptr) continue;
        if (best < 0 || counts[i] < counts[best]) best = i;
      }
      if (best >= 0) RETURN_IF_ERROR(chosen.Set(encoders.Get(best)->TargetCharset()));
    }
  }

  // The default: the document's charset, or the window's forced one.
  const MarkupDocState* state = document_->GetDocState();
  ByteString fallback;
  const char* forced = document_->GetForcedCharset();
  const bool forcing = forced != nullptr && *forced != 0 &&
                       !EqualsIgnoringCase(std::string_view(forced).substr(0, 10), "autodetect");
  if (forcing) {
    RETURN_IF_ERROR(fallback.Set(forced));
  } else if (state != nullptr && state->CharacterSet() != nullptr) {
    RETURN_IF_ERROR(fallback.Set(state->CharacterSet()));
  }
  if (!forcing && state != nullptr &&
      (std::string_view(fallback.CStr()) == "windows-1252" ||
       std::string_view(fallback.CStr()) == "iso-8859-1")) {
    ByteString recorded;
    state->GetDocumentUrl().GetStringAttribute(URL_STR_CHARSET, &recorded);
    const char* canonical =
        recorded.IsEmpty() ? nullptr : CharsetRegistry::CanonicalNameOf(recorded.CStr());
    if (canonical != nullptr) RETURN_IF_ERROR(fallback.Set(canonical));
  }
  if (fallback.IsEmpty()) RETURN_IF_ERROR(fallback.Set("iso-8859-1"));

  const char* canonical =
      chosen.IsEmpty() ? nullptr : CharsetRegistry::CanonicalNameOf(chosen.CStr());
  Status made =
      canonical != nullptr ? CharsetEncoder::Create(canonical, &encoder_) : STATUS_OUT_OF_RANGE;
  if (made != STATUS_OK && made != STATUS_NO_MEMORY && made != STATUS_NOT_SUPPORTED) {
    made = CharsetEncoder::Create(fallback.CStr(), &encoder_);
  }
  // A page charset no encoder is known for still submits, in Latin-1.
  if (made == STATUS_OUT_OF_RANGE) {
    RETURN_IF_ERROR(fallback.Set("iso-8859-1"));
    made = CharsetEncoder::Create(fallback.CStr(), &encoder_);
  }
  // A charset that may not be used for sending (UTF-7 and the like).
  if (made == STATUS_NOT_SUPPORTED) made = CharsetEncoder::Create("utf-8", &encoder_);
  RETURN_IF_ERROR(made);
  RETURN_IF_ERROR(charset_.Set(encoder_->TargetCharset()));
  explicit_charset_ = !EqualsIgnoringCase(charset_.CStr(), fallback.CStr());
  return STATUS_OK;
}

Status FormSubmission::ResolveAction(UniString* action, ActionClass* action_class) {
  *action_class = ACTION_OTHER;
  RETURN_IF_ERROR(action->Set(u""));
  const MarkupNode* owner = AttributeOwner(submitter_, form_, HTML_ATTRIBUTE_ACTION);
  if (!HasHtml(owner, HTML_ATTRIBUTE_ACTION)) return STATUS_OK;
  const MarkupDocState* state = document_ != nullptr ? document_->GetDocState() : nullptr;
  const UrlHandle* url =
      owner->GetResolvedUrlAttribute(HTML_ATTRIBUTE_ACTION, XML_NS_INDEX_HTML, false, state);
  if (url == nullptr) return STATUS_NO_MEMORY;
  if (url->IsEmpty()) return STATUS_OK;
  RETURN_IF_ERROR(url->CopyUniStringAttribute(URL_USTR_FULL, action));
  *action_class = ClassifyActionUrl(*url);
  return STATUS_OK;
}

Status FormSubmission::GetActionUrl(UrlHandle* out, FormSubmissionDocument* document) {
  document_ = document;
  return RecoveryFrame::Run([&]() -> Status {
    UniString action;
    ActionClass action_class = ACTION_OTHER;
    RETURN_IF_ERROR(ResolveAction(&action, &action_class));
    UrlModule* urls = UrlModule::Current();
    if (urls == nullptr || urls->Facade() == nullptr) return STATUS_ERROR;
    return urls->Facade()->GetUrlRelative(out, base_url_, View(action.CStr()), false);
  });
}

bool FormSubmission::ReplacesValues() const {
  for (const MarkupNode* element :
       {static_cast<const MarkupNode*>(submitter_), static_cast<const MarkupNode*>(form_)}) {
    if (element == nullptr) continue;
    const std::u16string_view replace = View(HtmlText(element, HTML_ATTRIBUTE_REPLACE));
    if (replace == u"document") return false;
    if (replace == u"values") return true;
  }
  return false;
}

Status FormSubmission::GetEnctype(ByteString* out) const {
  const MarkupNode* owner = AttributeOwner(submitter_, form_, HTML_ATTRIBUTE_ENCTYPE);
  RETURN_IF_ERROR(out->SetFrom16(View(HtmlText(owner, HTML_ATTRIBUTE_ENCTYPE)).empty()
                                     ? u""
                                     : HtmlText(owner, HTML_ATTRIBUTE_ENCTYPE)));
  char* text = const_cast<char*>(out->CStr());
  for (; *text; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text + 32);
  }
  return STATUS_OK;
}

Status FormSubmission::StartMultipart(const ByteString& enctype) {
  multipart_.reset();
  file_group_ = nullptr;
  if (method_ == 0 || !EqualsIgnoringCase(enctype.CStr(), "multipart/form-data")) return STATUS_OK;
  multipart_ = MakeOwn<PostMultipart>();
  if (multipart_ == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(multipart_->SetMultipartType(enctype.CStr(), nullptr));
  if (explicit_charset_) RETURN_IF_ERROR(multipart_->SetCharset(charset_.CStr()));
  return STATUS_OK;
}

Status FormSubmission::AddControl(MarkupNode* control) {
  if (!IsSuccessfulControl(document_, control, submitter_)) return STATUS_OK;
  ByteString name;
  const uni_char* name_text = HtmlText(control, HTML_ATTRIBUTE_NAME);
  const bool named = !View(name_text).empty();
  RETURN_IF_ERROR(EncodeForMode(name_text, &name));
  const int32_t input_type = IsHtml(control, HTML_ELEMENT_INPUT) ? control->GetInputType() : 0;

  if (input_type == FORM_INPUT_IMAGE) {
    if (static_cast<size_t>(name.Length()) + 2 >= kLongestImageName) return STATUS_OK;
    const char* dot = named ? "." : "";
    ByteString pair_name, number;
    char digits[16];
    snprintf(digits, sizeof digits, "%d", image_x_);
    RETURN_IF_ERROR(pair_name.SetConcat(name.CStr(), dot, "x"));
    RETURN_IF_ERROR(AddPair(control, pair_name.CStr(), digits));
    snprintf(digits, sizeof digits, "%d", image_y_);
    RETURN_IF_ERROR(pair_name.SetConcat(name.CStr(), dot, "y"));
    return AddPair(control, pair_name.CStr(), digits);
  }
  if (!named) return STATUS_OK;

  if (IsHtml(control, HTML_ELEMENT_OBJECT)) {
    UniString text;
    if (document_->GetObjectFormValue(control, &text) != 0) return STATUS_OK;
    ByteString value;
    RETURN_IF_ERROR(EncodeForMode(text.CStr(), &value));
    return AddPair(control, name.CStr(), std::string_view(value.CStr(), value.Length()));
  }
  FieldValue* field = FieldValue::Of(control);
  if (field == nullptr || field->GetKind() == FieldValue::KIND_KEYGEN) return STATUS_OK;
  if (field->GetKind() == FieldValue::KIND_LIST) {
    OwningPtrVector<UniString> values;
    RETURN_IF_ERROR(
        static_cast<ListFieldValue*>(field)->CollectSubmitValues(control, &values, false));
    for (int32_t i = 0; i < values.GetCount(); ++i) {
      ByteString value;
      RETURN_IF_ERROR(EncodeForMode(values.Get(i)->CStr(), &value));
      RETURN_IF_ERROR(
          AddPair(control, name.CStr(), std::string_view(value.CStr(), value.Length())));
    }
    return STATUS_OK;
  }
  UniString text;
  RETURN_IF_ERROR(field->GetText(control, &text));
  if (input_type == FORM_INPUT_FILE) return AddFileControl(control, name, text);
  ByteString value;
  RETURN_IF_ERROR(EncodeForMode(text.CStr(), &value));
  return AddPair(control, name.CStr(), std::string_view(value.CStr(), value.Length()));
}

Status FormSubmission::AddFileControl(MarkupNode*, const ByteString& name, const UniString& value) {
  // The value is only ever what the user chose in the file widget.
  int32_t files = 0;
  RETURN_IF_ERROR(ForEachFileListPath(View(value.CStr()), [&](std::u16string_view) -> Status {
    ++files;
    return STATUS_OK;
  }));
  if (files == 0) return mode_ == SUBMIT_XML ? STATUS_OK : AddFile(name.CStr(), nullptr, "", false);
  int32_t index = 0;
  if (mode_ == SUBMIT_XML) RETURN_IF_ERROR(NextNameIndex(name.CStr(), &index));
  Status status =
      ForEachFileListPath(View(value.CStr()), [&](std::u16string_view path_text) -> Status {
        UniString path;
        RETURN_IF_ERROR(path.Set(path_text.data(), static_cast<int>(path_text.size())));
        const size_t slash = path_text.rfind(u'\\');
        const std::u16string_view file_name =
            slash == std::u16string_view::npos ? path_text : path_text.substr(slash + 1);
        UniString wide_file_name;
        RETURN_IF_ERROR(wide_file_name.Set(file_name.data(), static_cast<int>(file_name.size())));
        ByteString encoded_file_name;
        RETURN_IF_ERROR(EncodeForMode(wide_file_name.CStr(), &encoded_file_name));
        if (mode_ == SUBMIT_XML)
          return AddXmlFile(name.CStr(), path, encoded_file_name.CStr(), index);
        return AddFile(name.CStr(), &path, encoded_file_name.CStr(), files > 1);
      });
  file_group_ = nullptr;
  return status;
}

Status FormSubmission::AddFile(std::string_view name, const UniString* path,
                               std::string_view file_name, bool several) {
  if (multipart_ == nullptr)
    return AddPair(nullptr, name, path != nullptr ? file_name : std::string_view());
  ByteString safe_name;
  RETURN_IF_ERROR(EscapeHeaderParameter(name, &safe_name));
  PostMultipart* parent = multipart_.get();
  if (several) {
    if (file_group_ == nullptr) {
      Own<PostMultipart> group = MakeOwn<PostMultipart>();
      if (group == nullptr) return STATUS_NO_MEMORY;
      RETURN_IF_ERROR(group->SetMultipartType("multipart/mixed", nullptr));
      RETURN_IF_ERROR(group->SetCharset(charset_.CStr()));
      RETURN_IF_ERROR(group->SetContentDisposition("form-data"));
      RETURN_IF_ERROR(group->SetContentDispositionParameter("name", safe_name.CStr(), true));
      PostMultipart* kept = group.get();
      RETURN_IF_ERROR(multipart_->AddPart(std::move(group)));
      file_group_ = kept;
    }
    parent = file_group_;
  }
  if (path == nullptr) {
    Own<PostStringPart> empty = MakeOwn<PostStringPart>();
    if (empty == nullptr) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(empty->SetText("", {}, {}, POST_ENCODING_NONE, nullptr));
    RETURN_IF_ERROR(empty->SetContentDisposition("form-data"));
    RETURN_IF_ERROR(empty->SetContentDispositionParameter("name", safe_name.CStr(), true));
    RETURN_IF_ERROR(empty->SetContentDispositionParameter("filename", "\"\"", false));
    return parent->AddPart(std::move(empty));
  }
  ByteString safe_file_name;
  RETURN_IF_ERROR(EscapeHeaderParameter(file_name, &safe_file_name));
  UniString display;
  RETURN_IF_ERROR(display.SetFrom8(safe_file_name.CStr()));
  Own<PostUrlPart> file = MakeOwn<PostUrlPart>();
  if (file == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->InitFromTypedName(View(path->CStr()), View(display.CStr()), "form-data",
                                          safe_name.CStr(), charset_.CStr(), POST_ENCODING_NONE,
                                          nullptr));
  return parent->AddPart(std::move(file));
}

Status FormSubmission::AddPair(MarkupNode* control, std::string_view name, std::string_view value) {
  ByteString charset_value;
  if (control != nullptr && IsHtml(control, HTML_ELEMENT_INPUT) &&
      control->GetInputType() == FORM_INPUT_HIDDEN && name == "_charset_") {
    RETURN_IF_ERROR(charset_value.Set(charset_.CStr()));
    value = std::string_view(charset_value.CStr(), charset_value.Length());
  }
  if (mode_ == SUBMIT_TEXT_PLAIN) return AddTextPlainLine(name, value);
  if (mode_ == SUBMIT_XML) {
    int32_t index = 0;
    RETURN_IF_ERROR(NextNameIndex(name, &index));
    return AddXmlField(name, index, value);
  }
  return AddUrlencodedPair(name, value);
}

namespace {

// The next running index of one name; the key is the record's own copy.
struct NameIndex {
  UniString name;
  int32_t next = 0;
};

Status DecimalText(int32_t value, ByteString* out) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  return out->Set(digits);
}

}  // namespace

Status FormSubmission::NextNameIndex(std::string_view name, int32_t* index) {
  if (name_indexes_ == nullptr) {
    name_indexes_ = MakeOwn<StringKeyTable>(true, DeleteHashData<NameIndex>);
    if (name_indexes_ == nullptr) return STATUS_NO_MEMORY;
  }
  UniString key;
  RETURN_IF_ERROR(key.SetFrom8(name.data(), static_cast<int>(name.size())));
  NameIndex* found = nullptr;
  if (name_indexes_->GetData(key.CStr(), &found).IsError()) {
    Own<NameIndex> made = MakeOwn<NameIndex>();
    if (made == nullptr) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->name.Set(key.CStr()));
    RETURN_IF_ERROR(name_indexes_->Add(made->name.CStr(), made.get()));
    found = made.release();
  }
  *index = found->next++;
  return STATUS_OK;
}

Status FormSubmission::GetXmlRoot(PostMultipart** out) {
  if (xml_root_ == nullptr) {
    Own<PostMultipart> root = MakeOwn<PostMultipart>();
    if (root == nullptr) return STATUS_NO_MEMORY;
    root->SetXml(true);
    RETURN_IF_ERROR(root->Element().SetName("submission"));
    RETURN_IF_ERROR(root->Element().AddParameter("xmlns", kSubmissionNamespace, true));
    xml_root_ = std::move(root);
  }
  *out = xml_root_.get();
  return STATUS_OK;
}

Status FormSubmission::AddXmlField(std::string_view name, int32_t index, std::string_view value) {
  PostMultipart* root = nullptr;
  RETURN_IF_ERROR(GetXmlRoot(&root));
  ByteString number;
  RETURN_IF_ERROR(DecimalText(index, &number));
  // Attributes are written as header parameters are, which take no
  // control character: those are escaped as a multipart name's are.
  ByteString safe_name;
  RETURN_IF_ERROR(EscapeHeaderParameter(name, &safe_name));
  Own<PostStringPart> field = MakeOwn<PostStringPart>();
  if (field == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(field->SetText(value, {}, {}, POST_ENCODING_NONE, nullptr));
  field->SetXml(true);
  RETURN_IF_ERROR(field->Element().SetName("field"));
  RETURN_IF_ERROR(field->Element().AddParameter("name", safe_name.CStr(), true));
  RETURN_IF_ERROR(field->Element().AddParameter("index", number.CStr(), true));
  return root->AddPart(std::move(field));
}

Status FormSubmission::AddXmlFile(std::string_view name, const UniString& path,
                                  std::string_view file_name, int32_t index) {
  if (path.Length() == 0) return STATUS_OK;
  PostMultipart* root = nullptr;
  RETURN_IF_ERROR(GetXmlRoot(&root));
  ByteString number;
  RETURN_IF_ERROR(DecimalText(index, &number));
  UniString display;
  RETURN_IF_ERROR(display.SetFrom8(file_name.data(), static_cast<int>(file_name.size())));
  // Read by its path, so that "#" and "%" in a file name stay part of it.
  Own<PostUrlPart> file = MakeOwn<PostUrlPart>();
  if (file == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->InitFromTypedName(View(path.CStr()), View(display.CStr()), "", "", "utf-8",
                                          POST_ENCODING_BASE64, nullptr));
  file->SetXml(true);
  file->SetElementLine(true);
  RETURN_IF_ERROR(file->Element().SetName("file"));
  ByteString safe_name, safe_file_name;
  RETURN_IF_ERROR(EscapeHeaderParameter(name, &safe_name));
  RETURN_IF_ERROR(EscapeHeaderParameter(file_name, &safe_file_name));
  RETURN_IF_ERROR(file->Element().AddParameter("name", safe_name.CStr(), true));
  RETURN_IF_ERROR(file->Element().AddParameter("index", number.CStr(), true));
  RETURN_IF_ERROR(file->Element().AddParameter("filename", safe_file_name.CStr(), true));
  return root->AddPart(std::move(file));
}

Status FormSubmission::SetXmlRequestBody(UrlHandle* out) {
  PostMultipart* root = nullptr;
  // A form without a successful control still sends its empty submission.
  RETURN_IF_ERROR(GetXmlRoot(&root));
  size_t header_result = 0;
  RETURN_IF_ERROR(root->PrepareMessage(POST_MODE_HTTP, &header_result));
  const uint64_t total = root->GetTotalLength();
  if (total > static_cast<uint64_t>(INT32_MAX) - 1) return STATUS_NO_MEMORY;
  Own<char[]> bytes = MakeOwnArray<char>(static_cast<size_t>(total) + 1);
  if (bytes == nullptr) return STATUS_NO_MEMORY;
  size_t room = static_cast<size_t>(total) + 1;
  bool done = false;
  char* end = root->Read(bytes.get(), &room, &done);
  Status status = done ? STATUS_OK : STATUS_ERROR;
  if (status == STATUS_OK) {
    status =
        out->SetStringAttribute(URL_STR_BODY_TYPE, "application/x-www-form+xml; charset=utf-8");
  }
  if (status == STATUS_OK) {
    status = out->SetRequestBody(
        std::string_view(bytes.get(), static_cast<size_t>(end - bytes.get())), true, false);
  }
  WipeBytes(bytes.get(), static_cast<size_t>(total) + 1);
  return status;
}

Status FormSubmission::AddUrlencodedPair(std::string_view name, std::string_view value) {
  if (multipart_ != nullptr) return AddMultipartField(name, value);
  if (data_.Length() > 0) RETURN_IF_ERROR(data_.Append("&"));
  RETURN_IF_ERROR(data_.AppendEscaped(name));
  RETURN_IF_ERROR(data_.Append("="));
  return data_.AppendEscaped(value);
}

Status FormSubmission::AddTextPlainLine(std::string_view name, std::string_view value) {
  RETURN_IF_ERROR(data_.Append(name));
  RETURN_IF_ERROR(data_.Append("="));
  RETURN_IF_ERROR(data_.Append(value));
  return data_.Append("\r\n");
}

Status FormSubmission::AddMultipartField(std::string_view name, std::string_view value) {
  ByteString safe_name;
  RETURN_IF_ERROR(EscapeHeaderParameter(name, &safe_name));
  Own<PostStringPart> field = MakeOwn<PostStringPart>();
  if (field == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(field->SetText(value, {}, {}, POST_ENCODING_NONE, nullptr));
  RETURN_IF_ERROR(field->SetContentDisposition("form-data"));
  RETURN_IF_ERROR(field->SetContentDispositionParameter("name", safe_name.CStr(), true));
  return multipart_->AddPart(std::move(field));
}

Status FormSubmission::BuildRequestUrl(UrlHandle* out, const UniString& action,
                                       ActionClass action_class, const ByteString& enctype) {
  UrlFacade* facade = UrlModule::Current()->Facade();
  UrlHandle target;
  ByteString fragment;
  const std::u16string_view action_text = View(action.CStr());
  if (!action_text.empty()) {
    RETURN_IF_ERROR(facade->GetUrlRelative(&target, base_url_, action_text, false));
    const size_t hash = action_text.find(u'#');
    if (hash != std::u16string_view::npos)
      RETURN_IF_ERROR(fragment.SetUtf8(action.CStr() + hash + 1));
  }
  if (target.IsEmpty()) target = base_url_;

  const bool post = method_ == 1;
  ByteString query;
  if (method_ == 0 && mode_ == SUBMIT_URLENCODED && action_class != ACTION_MAILTO) {
    RETURN_IF_ERROR(query.SetConcat("?", data_.View().empty() ? "" : data_.View().data()));
  }
  if (!query.IsEmpty() || !fragment.IsEmpty()) {
    RETURN_IF_ERROR(facade->GetUrlRelativeWithAnchorNarrow(
        out, target, query.CStr(), fragment.IsEmpty() ? nullptr : fragment.CStr(), post));
  } else if (post) {
    RETURN_IF_ERROR(facade->GetUrlRelative(out, target, u"", true));
  } else {
    *out = target;
  }
  if (out->IsEmpty()) return STATUS_OK;
  if (method_ == 0) RETURN_IF_ERROR(out->SetIntAttribute(URL_INT_NEVER_SHARE, 1));
  RETURN_IF_ERROR(out->SetIntAttribute(URL_INT_SENT_PASSWORD, has_password_ ? 1 : 0));
  if (!post) return STATUS_OK;

  const int32_t real_type = out->GetIntAttribute(URL_INT_REAL_TYPE);
  if (real_type == 0 || real_type == 9 || real_type == 19) {
    // The body first: it gives the URL the resource its request lives in.
    RETURN_IF_ERROR(SetRequestBody(out));
    RETURN_IF_ERROR(out->SetIntAttribute(URL_INT_METHOD, 1));
    return out->SetIntAttribute(URL_INT_NEVER_SHARE, 1);
  }
  if (action_class == ACTION_MAILTO) {
    RETURN_IF_ERROR(out->SetIntAttribute(URL_INT_NEVER_SHARE, 1));
    RETURN_IF_ERROR(out->SetStringAttribute(URL_STR_MAIL_SUBJECT, kMailSubject));
    RETURN_IF_ERROR(out->SetStringAttribute(
        URL_STR_BODY_TYPE,
        enctype.IsEmpty() ? "application/x-www-form-urlencoded" : enctype.CStr()));
    return out->SetStringAttribute(URL_STR_MAIL_BODY, data_.View());
  }
  return STATUS_OK;
}

Status FormSubmission::SetRequestBody(UrlHandle* out) {
  if (multipart_ != nullptr) {
    // The prepared body starts with its own Content-Type line, which
    // becomes the request's content type.
    size_t header_result = 0;
    RETURN_IF_ERROR(multipart_->PrepareMessage(POST_MODE_HTTP, &header_result));
    const uint64_t total = multipart_->GetTotalLength();
    const uint64_t header_length = multipart_->GetHeaderLength();
    if (total > static_cast<uint64_t>(INT32_MAX) - 1) return STATUS_NO_MEMORY;
    Own<char[]> bytes = MakeOwnArray<char>(static_cast<size_t>(total) + 1);
    if (bytes == nullptr) return STATUS_NO_MEMORY;
    size_t room = static_cast<size_t>(total) + 1;
    bool done = false;
    char* end = multipart_->Read(bytes.get(), &room, &done);
    const std::string_view whole(bytes.get(), static_cast<size_t>(end - bytes.get()));
    constexpr std::string_view kTypeHeader = "Content-Type: ";
    if (!done || whole.size() < header_length ||
        whole.substr(0, kTypeHeader.size()) != kTypeHeader) {
      WipeBytes(bytes.get(), static_cast<size_t>(total) + 1);
      return STATUS_ERROR;
    }
    const std::string_view header =
        whole.substr(kTypeHeader.size(), header_length - kTypeHeader.size());
    const std::string_view content_type = header.substr(0, header.find("\r\n"));
    Status status = out->SetStringAttribute(URL_STR_BODY_TYPE, content_type);
    if (status == STATUS_OK) status = out->SetRequestBody(whole.substr(header_length), true, false);
    WipeBytes(bytes.get(), static_cast<size_t>(total) + 1);
    return status;
  }
  if (mode_ == SUBMIT_XML) return SetXmlRequestBody(out);
  RETURN_IF_ERROR(out->SetRequestBody(data_.View(), true, false));
  if (mode_ == SUBMIT_TEXT_PLAIN) return out->SetStringAttribute(URL_STR_BODY_TYPE, "text/plain");
  if (!explicit_charset_)
    return out->SetStringAttribute(URL_STR_BODY_TYPE, "application/x-www-form-urlencoded");
  ByteString type;
  RETURN_IF_ERROR(type.SetConcat("application/x-www-form-urlencoded; charset=", charset_.CStr()));
  return out->SetStringAttribute(URL_STR_BODY_TYPE, type.CStr());
}

Status FormSubmission::ComposeIsindexUrl(UrlHandle* out) {
  MarkupNode* input = form_->FirstChildNode();
  while (input != nullptr && !IsHtml(input, HTML_ELEMENT_INPUT)) input = input->NextSiblingNode();
  UniString text;
  FieldValue* value = input != nullptr ? FieldValue::Of(input) : nullptr;
  if (value != nullptr) RETURN_IF_ERROR(value->GetText(input, &text));
  // White-space runs become one space, and the ends lose theirs.
  UniString words;
  bool pending_space = false;
  for (uni_char c : View(text.CStr())) {
    if (UniIsWhiteSpace(c)) {
      pending_space = words.Length() > 0;
      continue;
    }
    if (pending_space) RETURN_IF_ERROR(words.AppendChar(u' '));
    RETURN_IF_ERROR(words.AppendChar(c));
    pending_space = false;
  }
  // In the document's charset and escaped as pairs are, so that "#", "&",
  // "%" and "+" of the text cannot change the URL and no character loses
  // bits; the spaces between the words become "+".
  RETURN_IF_ERROR(ChooseCharset());
  encoder_->SetEntityFallback(ReadHostPrefInt(PREF_GROUP_UI, UI_ENTITIES_IN_FORMS, nullptr, 1) !=
                              0);
  ByteString encoded;
  RETURN_IF_ERROR(Encode(words.CStr(), &encoded));
  RETURN_IF_ERROR(data_.Append("?"));
  RETURN_IF_ERROR(
      data_.AppendEscaped(std::string_view(encoded.CStr(), static_cast<size_t>(encoded.Length()))));
  ByteString query;
  RETURN_IF_ERROR(query.Set(data_.View().data(), static_cast<int>(data_.View().size())));
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Facade() == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(urls->Facade()->GetUrlRelativeNarrow(out, base_url_, query.CStr(), false));
  if (out->IsEmpty()) return STATUS_OK;
  return out->SetIntAttribute(URL_INT_NEVER_SHARE, 1);
}

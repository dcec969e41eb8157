// One submission of a form: the controls that succeed, encoded in the
// form's charset and enctype, made into the URL the loader sends, with its
// query or body, method and content type. Urlencoded pairs, text/plain
// lines and multipart/form-data parts; an isindex element's query; mailto:
// actions as mail. Made, asked for its URL once, destroyed.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/forms/submit/form_data_buffer.h"
#include "core/url/resource/url_handle.h"

class CharsetEncoder;
class FormSubmissionDocument;
class MarkupNode;
class PostMultipart;
class StringKeyTable;

enum FormSubmissionMode : int32_t {
  SUBMIT_URLENCODED = 0,
  SUBMIT_XML = 1,
  SUBMIT_MULTIPART = 2,
  SUBMIT_TEXT_PLAIN = 3,
  SUBMIT_NO_DATA = 4,
};

enum ActionClass : int32_t {
  ACTION_OTHER = 0,
  ACTION_HTTP = 1,
  ACTION_FTP = 2,
  ACTION_FILE = 3,
  ACTION_EXTRA = 4,
  ACTION_DATA = 5,
  ACTION_MAILTO = 6,
  ACTION_JAVASCRIPT = 7,
};

// Neither GET nor POST: an FTP action posted to loads with no data.
inline constexpr int32_t FORM_METHOD_NEITHER = 4;

ActionClass ClassifyActionUrl(const UrlHandle& url);
// The characters of the text the encoder cannot represent; the encoder is
// reset after.
int32_t CountUnencodable(CharsetEncoder* encoder, std::u16string_view text);

class FormSubmission {
 public:
  FormSubmission(const UrlHandle& base_url, MarkupNode* form, MarkupNode* submitter, int32_t x,
                 int32_t y);
  ~FormSubmission();
  FormSubmission(const FormSubmission&) = delete;
  FormSubmission& operator=(const FormSubmission&) = delete;

  // The URL to load; on failure an empty URL and the status (-2 when out
  // of memory), with the data wiped.
  void GetRequestUrl(UrlHandle* out, FormSubmissionDocument* document, Status* status);
  // The resolved action alone: where a submit button leads.
  [[nodiscard]] Status GetActionUrl(UrlHandle* out, FormSubmissionDocument* document);
  bool ReplacesValues() const;

  FormSubmissionMode Mode() const { return mode_; }
  const char* Charset() const { return charset_.CStr(); }
  int32_t Method() const { return method_; }

 private:
  [[nodiscard]] Status ComposeRequestUrl(UrlHandle* out);
  [[nodiscard]] Status ComposeIsindexUrl(UrlHandle* out);
  [[nodiscard]] Status ChooseCharset();
  [[nodiscard]] Status ResolveAction(UniString* action, ActionClass* action_class);
  [[nodiscard]] Status GetEnctype(ByteString* out) const;
  [[nodiscard]] Status StartMultipart(const ByteString& enctype);
  [[nodiscard]] Status AddControl(MarkupNode* control);
  [[nodiscard]] Status AddFileControl(MarkupNode* control, const ByteString& name,
                                      const UniString& value);
  [[nodiscard]] Status AddPair(MarkupNode* control, std::string_view name, std::string_view value);
  [[nodiscard]] Status AddUrlencodedPair(std::string_view name, std::string_view value);
  [[nodiscard]] Status AddTextPlainLine(std::string_view name, std::string_view value);
  [[nodiscard]] Status AddMultipartField(std::string_view name, std::string_view value);
  [[nodiscard]] Status AddFile(std::string_view name, const UniString* path,
                               std::string_view file_name, bool several);
  [[nodiscard]] Status Encode(const uni_char* text, ByteString* out);
  // Encode, the text first escaped as markup when it goes into the XML
  // submission.
  [[nodiscard]] Status EncodeForMode(const uni_char* text, ByteString* out);
  // The XML submission: its root made on first use, a field, a file, and
  // the running index of a name (from 0).
  [[nodiscard]] Status GetXmlRoot(PostMultipart** out);
  [[nodiscard]] Status AddXmlField(std::string_view name, int32_t index, std::string_view value);
  [[nodiscard]] Status AddXmlFile(std::string_view name, const UniString& path,
                                  std::string_view file_name, int32_t index);
  [[nodiscard]] Status NextNameIndex(std::string_view name, int32_t* index);
  [[nodiscard]] Status SetRequestBody(UrlHandle* out);
  [[nodiscard]] Status SetXmlRequestBody(UrlHandle* out);
  [[nodiscard]] Status BuildRequestUrl(UrlHandle* out, const UniString& action,
                                       ActionClass action_class, const ByteString& enctype);

  UrlHandle base_url_;
  MarkupNode* submitter_;
  MarkupNode* form_;
  int32_t image_x_;
  int32_t image_y_;
  FormSubmissionDocument* document_ = nullptr;
  ByteString charset_;
  Own<CharsetEncoder> encoder_;
  FormDataBuffer data_;
  Own<PostMultipart> multipart_;
  PostMultipart* file_group_ = nullptr;
  Own<PostMultipart> xml_root_;
  Own<StringKeyTable> name_indexes_;
  FormSubmissionMode mode_ = SUBMIT_URLENCODED;
  int32_t method_ = 0;
  bool explicit_charset_ = false;
  bool has_password_ = false;
};

/*
 * Completes tv: URLs without fetching data. LoadTvUrl creates the loader, gives the resource its
 * type and content code, marks the record loaded and completes the load, all before it returns.
 * Load, called on the loader afterwards, just reports the request and posts the message that ends
 * it.
 */
#include "core/net/loaders/tv_loader.h"

#include "core/base/module/core.h"
#include "core/base/messages/message_router.h"
#include "core/base/time/current_time.h"
#include "core/net/loaders/file_loader.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/net_errors.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

UrlTvLoader::UrlTvLoader(UrlRecord* record) noexcept : UrlLoader(record), id_(NewLoaderNodeId()) {}

int UrlTvLoader::Load() {
  const ByteString& name = Record()->Name();
  UniString wide;
  // A name that can't be converted is recorded as an error, and the request is still reported.
  if (wide.SetFromUtf8(name.CStr() ? name.CStr() : "") != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  ReportProgress(URL_PROGRESS_REQUEST_STARTS, 0,
                 std::u16string_view(wide.CStr() ? wide.CStr() : u"", static_cast<size_t>(wide.Length())));
  // The finish is posted under this loader's id; without a core or a main router no message goes
  // out.
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->Post(MSG_NODE_FINISHED, id_, 0);
  return 1;
}

Own<UrlLoader> LoadTvUrl(UrlResource* resource) {
  UrlRecord* record = resource->Record();
  Own<UrlLoader> loader = MakeOwn<UrlTvLoader>(record);
  // The failed state is stored before the error is sent, so receivers that check the record find
  // it already failed.
  if (!loader) {
    record->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_FAILED).Ignore();
    resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
    for (int id : {URL_INT_RESEND_BODY, URL_INT_RANGES, URL_INT_VALIDATING}) resource->SetIntAttribute(id, 0).Ignore();
    resource->NotifyAll(MSG_URL_LOAD_ERROR, NETERR_NO_MEMORY);
    return nullptr;
  }
  constexpr const char* TV_TYPE = "image/atvef";
  Status typed = resource->SetStringAttribute(URL_STR_CONTENT_TYPE, TV_TYPE);
  if (typed == STATUS_OK) typed = resource->SetStringAttribute(URL_STR_MIME_TYPE, TV_TYPE);
  // A type that could not be stored is recorded but does not stop the load from completing.
  if (typed != STATUS_OK) RecordErrorCondition(typed).Ignore();
  resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_TV).Ignore();
  UrlHandle url = UrlHandle::OfRecord(record);
  url.SetOtherAttribute(URL_PTR_VISITED_TIME, GetCurrentTimeSeconds()).Ignore();
  record->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  CompleteUrlLoad(resource);
  return loader;
}

Own<UrlLoader> MakeTvLoader(UrlResource* resource, MessageRouter*, const UrlHandle&) { return LoadTvUrl(resource); }

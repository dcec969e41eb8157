#include "embed/druv_calls_api.h"

#include <type_traits>

#include "embed/calls/druv_call_table.h"

namespace {
template <typename T>
uintptr_t Word(T value) {
  if constexpr (sizeof(T) <= sizeof(uintptr_t) && !std::is_pointer_v<T>) {
    return static_cast<uintptr_t>(value);
  } else {
    return reinterpret_cast<uintptr_t>(value);
  }
}
}  // namespace

int32_t DRUV_CreateView(intptr_t width, intptr_t height, intptr_t row_length_bytes, intptr_t kind, void* pixel_buffer, void* view) {
  const uintptr_t words[] = {Word(width), Word(height), Word(row_length_bytes), Word(kind), Word(pixel_buffer), Word(view)};
  return DruvCallByTable(1, words, 6);
}

int32_t DRUV_DestroyView(void* view) {
  const uintptr_t words[] = {Word(view)};
  return DruvCallByTable(2, words, 1);
}

int32_t DRUV_ResizeView(intptr_t width, intptr_t height, intptr_t row_length_bytes, void* pixel_buffer, void* view) {
  const uintptr_t words[] = {Word(width), Word(height), Word(row_length_bytes), Word(pixel_buffer), Word(view)};
  return DruvCallByTable(3, words, 5);
}

int32_t DRUV_SetViewOwner(void* owner, void* view) {
  const uintptr_t words[] = {Word(owner), Word(view)};
  return DruvCallByTable(5, words, 2);
}

int32_t DRUV_SetViewVisible(void* view, intptr_t visible) {
  const uintptr_t words[] = {Word(view), Word(visible)};
  return DruvCallByTable(6, words, 2);
}

int32_t DRUV_InvalidateView(const DruvRect* rect, void* view) {
  const uintptr_t words[] = {Word(rect), Word(view)};
  return DruvCallByTable(7, words, 2);
}

int32_t DRUV_PaintView(void* view) {
  const uintptr_t words[] = {Word(view)};
  return DruvCallByTable(8, words, 1);
}

int32_t DRUV_CreateChildView(void* rect, intptr_t host_word_a, intptr_t host_word_b, void* parent) {
  const uintptr_t words[] = {Word(rect), Word(host_word_a), Word(host_word_b), Word(parent)};
  return DruvCallByTable(9, words, 4);
}

int32_t DRUV_DestroyChildView(void* child_view, void* parent_view) {
  const uintptr_t words[] = {Word(child_view), Word(parent_view)};
  return DruvCallByTable(10, words, 2);
}

int32_t DRUV_ShowPointer(void* view) {
  const uintptr_t words[] = {Word(view)};
  return DruvCallByTable(12, words, 1);
}

int32_t DRUV_HidePointer(void* view) {
  const uintptr_t words[] = {Word(view)};
  return DruvCallByTable(13, words, 1);
}

int32_t DRUV_SetPointerImage(intptr_t hot_x, intptr_t hot_y, intptr_t width, intptr_t height, intptr_t stride, intptr_t format, void* pixels, intptr_t has_alpha, void* palette, void* view) {
  const uintptr_t words[] = {Word(hot_x), Word(hot_y), Word(width), Word(height), Word(stride), Word(format), Word(pixels), Word(has_alpha), Word(palette), Word(view)};
  return DruvCallByTable(14, words, 10);
}

int32_t DRUV_SendWheelEvent(intptr_t kind, intptr_t x, intptr_t y, intptr_t amount, void* view) {
  const uintptr_t words[] = {Word(kind), Word(x), Word(y), Word(amount), Word(view)};
  return DruvCallByTable(15, words, 5);
}

int32_t DRUV_SendKeyEvent(intptr_t direction, intptr_t key_code, intptr_t modifier_state) {
  const uintptr_t words[] = {Word(direction), Word(key_code), Word(modifier_state)};
  return DruvCallByTable(16, words, 3);
}

int32_t DRUV_AddFontResource(const char* font_file_path) {
  const uintptr_t words[] = {Word(font_file_path)};
  return DruvCallByTable(17, words, 1);
}

int32_t DRUV_CreateWindow(void* instance, void* window, void* view) {
  const uintptr_t words[] = {Word(instance), Word(window), Word(view)};
  return DruvCallByTable(21, words, 3);
}

int32_t DRUV_DestroyWindow(void* instance, void* window) {
  const uintptr_t words[] = {Word(instance), Word(window)};
  return DruvCallByTable(22, words, 2);
}

int32_t DRUV_Reserved23(void* window, const char* text) {
  const uintptr_t words[] = {Word(window), Word(text)};
  return DruvCallByTable(23, words, 2);
}

int32_t DRUV_Reserved24(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2), Word(word3)};
  return DruvCallByTable(24, words, 4);
}

int32_t DRUV_Reserved25(const uni_char* word0, void* window) {
  const uintptr_t words[] = {Word(word0), Word(window)};
  return DruvCallByTable(25, words, 2);
}

int32_t DRUV_Reserved26(const uni_char* word0, void* window) {
  const uintptr_t words[] = {Word(word0), Word(window)};
  return DruvCallByTable(26, words, 2);
}

int32_t DRUV_Reserved27(const uni_char* word0, intptr_t data_word) {
  const uintptr_t words[] = {Word(word0), Word(data_word)};
  return DruvCallByTable(27, words, 2);
}

int32_t DRUV_Reserved28(intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(word0), Word(word1)};
  return DruvCallByTable(28, words, 2);
}

int32_t DRUV_Reserved29(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(29, words, 1);
}

int32_t DRUV_Reserved30(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(30, words, 1);
}

int32_t DRUV_Reserved31(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(31, words, 1);
}

int32_t DRUV_Reserved32(void* window, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(window), Word(word0), Word(word1)};
  return DruvCallByTable(32, words, 3);
}

int32_t DRUV_Reserved33(void* window, intptr_t data_word) {
  const uintptr_t words[] = {Word(window), Word(data_word)};
  return DruvCallByTable(33, words, 2);
}

int32_t DRUV_Reserved34(intptr_t word0) {
  const uintptr_t words[] = {Word(word0)};
  return DruvCallByTable(34, words, 1);
}

int32_t DRUV_Reserved35(intptr_t word0) {
  const uintptr_t words[] = {Word(word0)};
  return DruvCallByTable(35, words, 1);
}

int32_t DRUV_AnswerDialogText(void* window, const char* text) {
  const uintptr_t words[] = {Word(window), Word(text)};
  return DruvCallByTable(36, words, 2);
}

int32_t DRUV_AnswerDialogChoice(void* window, const char* text, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(window), Word(text), Word(word0), Word(word1)};
  return DruvCallByTable(37, words, 4);
}

int32_t DRUV_SetWindowHostView(void* window, intptr_t value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(38, words, 2);
}

int32_t DRUV_GetWindowRect(void* window, void* rectangle) {
  const uintptr_t words[] = {Word(window), Word(rectangle)};
  return DruvCallByTable(39, words, 2);
}

int32_t DRUV_SetWindowRect(void* window, void* rectangle) {
  const uintptr_t words[] = {Word(window), Word(rectangle)};
  return DruvCallByTable(40, words, 2);
}

int32_t DRUV_ShowWindow(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(41, words, 1);
}

int32_t DRUV_HideWindow(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(42, words, 1);
}

int32_t DRUV_FocusWindow(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(43, words, 1);
}

int32_t DRUV_UnfocusWindow(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(44, words, 1);
}

int32_t DRUV_ReparentWindowView(void* window, void* parent_view) {
  const uintptr_t words[] = {Word(window), Word(parent_view)};
  return DruvCallByTable(45, words, 2);
}

int32_t DRUV_SetHostViewport(void* window, void* pixel_buffer, intptr_t width, intptr_t height, intptr_t stride) {
  const uintptr_t words[] = {Word(window), Word(pixel_buffer), Word(width), Word(height), Word(stride)};
  return DruvCallByTable(46, words, 5);
}

int32_t DRUV_PostUrl(void* window, const char* url, const char* body, const char* content_type) {
  const uintptr_t words[] = {Word(window), Word(url), Word(body), Word(content_type)};
  return DruvCallByTable(47, words, 4);
}

int32_t DRUV_OpenUrl(void* window, const char* url) {
  const uintptr_t words[] = {Word(window), Word(url)};
  return DruvCallByTable(48, words, 2);
}

int32_t DRUV_OpenUrlDirect(void* window, const char* url) {
  const uintptr_t words[] = {Word(window), Word(url)};
  return DruvCallByTable(49, words, 2);
}

int32_t DRUV_GetHistoryCounts(void* window, void* count_entries_back, void* count_forward) {
  const uintptr_t words[] = {Word(window), Word(count_entries_back), Word(count_forward)};
  return DruvCallByTable(50, words, 3);
}

int32_t DRUV_GoForward(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(51, words, 1);
}

int32_t DRUV_GoBack(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(52, words, 1);
}

int32_t DRUV_GoHistory(void* window, intptr_t offset) {
  const uintptr_t words[] = {Word(window), Word(offset)};
  return DruvCallByTable(53, words, 2);
}

int32_t DRUV_StopLoading(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(54, words, 1);
}

int32_t DRUV_Reload(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(55, words, 1);
}

int32_t DRUV_Relayout(void* window, intptr_t flag) {
  const uintptr_t words[] = {Word(window), Word(flag)};
  return DruvCallByTable(56, words, 2);
}

int32_t DRUV_FindText(void* window, const char* text, intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3) {
  const uintptr_t words[] = {Word(window), Word(text), Word(word0), Word(word1), Word(word2), Word(word3)};
  return DruvCallByTable(57, words, 6);
}

int32_t DRUV_ResetFind(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(58, words, 1);
}

int32_t DRUV_FocusDocumentView(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(59, words, 1);
}

int32_t DRUV_HideWindowView(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(60, words, 1);
}

int32_t DRUV_GetHistoryEntry(void* window, intptr_t offset_current_entry, void* url, void* title) {
  const uintptr_t words[] = {Word(window), Word(offset_current_entry), Word(url), Word(title)};
  return DruvCallByTable(61, words, 4);
}

int32_t DRUV_ClearHistory(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(62, words, 1);
}

int32_t DRUV_GetZoomOption(void* window, void* value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(63, words, 2);
}

int32_t DRUV_SetZoomOption(void* window, intptr_t value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(64, words, 2);
}

int32_t DRUV_GetZoom(void* window, void* percent) {
  const uintptr_t words[] = {Word(window), Word(percent)};
  return DruvCallByTable(65, words, 2);
}

int32_t DRUV_SetZoom(void* window, intptr_t percent) {
  const uintptr_t words[] = {Word(window), Word(percent)};
  return DruvCallByTable(66, words, 2);
}

int32_t DRUV_GetSecurityState(void* window, void* state) {
  const uintptr_t words[] = {Word(window), Word(state)};
  return DruvCallByTable(67, words, 2);
}

int32_t DRUV_GetScrollPosition(void* window, void* x, void* y) {
  const uintptr_t words[] = {Word(window), Word(x), Word(y)};
  return DruvCallByTable(68, words, 3);
}

int32_t DRUV_ScrollTo(void* window, intptr_t x, intptr_t y) {
  const uintptr_t words[] = {Word(window), Word(x), Word(y)};
  return DruvCallByTable(69, words, 3);
}

int32_t DRUV_SetLayoutMode(void* window, intptr_t mode) {
  const uintptr_t words[] = {Word(window), Word(mode)};
  return DruvCallByTable(70, words, 2);
}

int32_t DRUV_GetLayoutMode(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(71, words, 1);
}

int32_t DRUV_SetImageMode(void* window, intptr_t mode) {
  const uintptr_t words[] = {Word(window), Word(mode)};
  return DruvCallByTable(72, words, 2);
}

int32_t DRUV_GetImageMode(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(73, words, 1);
}

int32_t DRUV_SetWindowValue(void* window, intptr_t value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(74, words, 2);
}

int32_t DRUV_GetWindowValue(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(75, words, 1);
}

int32_t DRUV_SetEncoding(void* window, intptr_t encoding_index_0_44) {
  const uintptr_t words[] = {Word(window), Word(encoding_index_0_44)};
  return DruvCallByTable(76, words, 2);
}

int32_t DRUV_GetEncoding(void* window, void* encoding_index) {
  const uintptr_t words[] = {Word(window), Word(encoding_index)};
  return DruvCallByTable(77, words, 2);
}

int32_t DRUV_GetWindowIcon(void* window, void* pixels, void* width, void* height) {
  const uintptr_t words[] = {Word(window), Word(pixels), Word(width), Word(height)};
  return DruvCallByTable(78, words, 4);
}

int32_t DRUV_GetWindowIconUrl(void* window, void* url) {
  const uintptr_t words[] = {Word(window), Word(url)};
  return DruvCallByTable(79, words, 2);
}

int32_t DRUV_RunScript(void* window, const char* script_text) {
  const uintptr_t words[] = {Word(window), Word(script_text)};
  return DruvCallByTable(80, words, 2);
}

int32_t DRUV_SendAuthentication(void* window, const char* user, const char* password, void* request) {
  const uintptr_t words[] = {Word(window), Word(user), Word(password), Word(request)};
  return DruvCallByTable(81, words, 4);
}

int32_t DRUV_CancelAuthentication(void* window, void* request) {
  const uintptr_t words[] = {Word(window), Word(request)};
  return DruvCallByTable(82, words, 2);
}

int32_t DRUV_GetDocumentSize(void* window, void* width, void* height) {
  const uintptr_t words[] = {Word(window), Word(width), Word(height)};
  return DruvCallByTable(83, words, 3);
}

int32_t DRUV_GetSuggestedFileName(void* window, void* name) {
  const uintptr_t words[] = {Word(window), Word(name)};
  return DruvCallByTable(84, words, 2);
}

int32_t DRUV_SavePage(void* window, intptr_t flag, const char* path) {
  const uintptr_t words[] = {Word(window), Word(flag), Word(path)};
  return DruvCallByTable(85, words, 3);
}

int32_t DRUV_AttachWindowOwner(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(86, words, 1);
}

int32_t DRUV_DetachWindowOwner(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(87, words, 1);
}

int32_t DRUV_CopySelection(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(88, words, 1);
}

int32_t DRUV_GetBackgroundColor(void* window, void* four_bytes) {
  const uintptr_t words[] = {Word(window), Word(four_bytes)};
  return DruvCallByTable(89, words, 2);
}

int32_t DRUV_GetWindowTitle(void* window, void* text) {
  const uintptr_t words[] = {Word(window), Word(text)};
  return DruvCallByTable(90, words, 2);
}

int32_t DRUV_EnableScrolling(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(91, words, 1);
}

int32_t DRUV_DisableScrolling(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(92, words, 1);
}

int32_t DRUV_NavigateDirection(void* window, intptr_t direction, intptr_t x, intptr_t y, intptr_t mode, intptr_t flags) {
  const uintptr_t words[] = {Word(window), Word(direction), Word(x), Word(y), Word(mode), Word(flags)};
  return DruvCallByTable(93, words, 6);
}

int32_t DRUV_ActivateHighlight(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(94, words, 1);
}

int32_t DRUV_ActivateFocused(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(95, words, 1);
}

int32_t DRUV_RefreshHighlight(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(96, words, 1);
}

int32_t DRUV_ClearWindowFlag(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(97, words, 1);
}

int32_t DRUV_SetWindowFlag(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(98, words, 1);
}

int32_t DRUV_InvokeWindowAction(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(99, words, 1);
}

int32_t DRUV_GetFocusFlags(void* window, void* flags) {
  const uintptr_t words[] = {Word(window), Word(flags)};
  return DruvCallByTable(100, words, 2);
}

int32_t DRUV_Reserved101(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2), Word(word3)};
  return DruvCallByTable(101, words, 4);
}

int32_t DRUV_Reserved102(intptr_t word0) {
  const uintptr_t words[] = {Word(word0)};
  return DruvCallByTable(102, words, 1);
}

int32_t DRUV_Reserved103(intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(word0), Word(word1)};
  return DruvCallByTable(103, words, 2);
}

int32_t DRUV_ScrollViewTo(void* window, intptr_t x, intptr_t y) {
  const uintptr_t words[] = {Word(window), Word(x), Word(y)};
  return DruvCallByTable(109, words, 3);
}

int32_t DRUV_SaveUrlToFile(const char* url, const char* file_name, void* job, intptr_t report) {
  const uintptr_t words[] = {Word(url), Word(file_name), Word(job), Word(report)};
  return DruvCallByTable(124, words, 4);
}

int32_t DRUV_FindSaveJob(void* job) {
  const uintptr_t words[] = {Word(job)};
  return DruvCallByTable(125, words, 1);
}

int32_t DRUV_HandOffContent(const char* file_name, const char* url, const char* content_type, intptr_t flag) {
  const uintptr_t words[] = {Word(file_name), Word(url), Word(content_type), Word(flag)};
  return DruvCallByTable(126, words, 4);
}

int32_t DRUV_GetCertificateList(void* instance, void* listing, intptr_t kind) {
  const uintptr_t words[] = {Word(instance), Word(listing), Word(kind)};
  return DruvCallByTable(127, words, 3);
}

int32_t DRUV_ReleaseCertificateList(void* instance, void* listing, intptr_t keep_flag) {
  const uintptr_t words[] = {Word(instance), Word(listing), Word(keep_flag)};
  return DruvCallByTable(128, words, 3);
}

int32_t DRUV_GetCertificateCount(void* listing) {
  const uintptr_t words[] = {Word(listing)};
  return DruvCallByTable(129, words, 1);
}

int32_t DRUV_GetCertificateInfo(void* listing, intptr_t index, void* description) {
  const uintptr_t words[] = {Word(listing), Word(index), Word(description)};
  return DruvCallByTable(130, words, 3);
}

int32_t DRUV_SetCertificateFlags(void* listing, intptr_t index, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(listing), Word(index), Word(word0), Word(word1)};
  return DruvCallByTable(131, words, 4);
}

int32_t DRUV_DeleteCertificate(void* listing, intptr_t index) {
  const uintptr_t words[] = {Word(listing), Word(index)};
  return DruvCallByTable(132, words, 2);
}

int32_t DRUV_ImportCertificate(void* listing, const char* text) {
  const uintptr_t words[] = {Word(listing), Word(text)};
  return DruvCallByTable(133, words, 2);
}

int32_t DRUV_GetCookieList(void* instance, void* cookies, void* count) {
  const uintptr_t words[] = {Word(instance), Word(cookies), Word(count)};
  return DruvCallByTable(134, words, 3);
}

int32_t DRUV_FreeCookieList(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(135, words, 1);
}

int32_t DRUV_AddCookie(void* instance, const DruvCookieTexts* cookie) {
  const uintptr_t words[] = {Word(instance), Word(cookie)};
  return DruvCallByTable(136, words, 2);
}

int32_t DRUV_DeleteCookies(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(137, words, 1);
}

int32_t DRUV_ReportLowMemory(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(138, words, 1);
}

int32_t DRUV_ClearCache(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(139, words, 1);
}

int32_t DRUV_SetSystemColor(void* instance, uint32_t packed_colour_word) {
  const uintptr_t words[] = {Word(instance), Word(packed_colour_word)};
  return DruvCallByTable(140, words, 2);
}

int32_t DRUV_SetIntSetting(void* instance, intptr_t setting_id, intptr_t value) {
  const uintptr_t words[] = {Word(instance), Word(setting_id), Word(value)};
  return DruvCallByTable(141, words, 3);
}

int32_t DRUV_GetIntSetting(void* instance, intptr_t setting_id, void* value) {
  const uintptr_t words[] = {Word(instance), Word(setting_id), Word(value)};
  return DruvCallByTable(142, words, 3);
}

int32_t DRUV_SetStringSetting(void* instance, intptr_t setting_id, const char* value) {
  const uintptr_t words[] = {Word(instance), Word(setting_id), Word(value)};
  return DruvCallByTable(143, words, 3);
}

int32_t DRUV_GetStringSetting(void* instance, intptr_t setting_id, void* text) {
  const uintptr_t words[] = {Word(instance), Word(setting_id), Word(text)};
  return DruvCallByTable(144, words, 3);
}

int32_t DRUV_CommitPreferences(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(145, words, 1);
}

int32_t DRUV_SetPreference(void* instance, const char* section, const char* key, const char* value) {
  const uintptr_t words[] = {Word(instance), Word(section), Word(key), Word(value)};
  return DruvCallByTable(146, words, 4);
}

int32_t DRUV_GetPreference(void* instance, const char* section, const char* key, void* text) {
  const uintptr_t words[] = {Word(instance), Word(section), Word(key), Word(text)};
  return DruvCallByTable(147, words, 4);
}

int32_t DRUV_SetLinkColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2) {
  const uintptr_t words[] = {Word(instance), Word(colour0), Word(colour1), Word(colour2)};
  return DruvCallByTable(148, words, 4);
}

int32_t DRUV_SetTextColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2) {
  const uintptr_t words[] = {Word(instance), Word(colour0), Word(colour1), Word(colour2)};
  return DruvCallByTable(149, words, 4);
}

int32_t DRUV_SetDefaultFont(void* instance, intptr_t font_value) {
  const uintptr_t words[] = {Word(instance), Word(font_value)};
  return DruvCallByTable(150, words, 2);
}

int32_t DRUV_SetHighlightColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
  const uintptr_t words[] = {Word(instance), Word(colour0), Word(colour1), Word(colour2), Word(colour3)};
  return DruvCallByTable(151, words, 5);
}

int32_t DRUV_SetFocusColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3) {
  const uintptr_t words[] = {Word(instance), Word(colour0), Word(colour1), Word(colour2), Word(colour3)};
  return DruvCallByTable(152, words, 5);
}

int32_t DRUV_SetBackgroundColor(void* instance, uint32_t colour, uint32_t alpha) {
  const uintptr_t words[] = {Word(instance), Word(colour), Word(alpha)};
  return DruvCallByTable(153, words, 3);
}

int32_t DRUV_Reserved154(void* instance, const char* text) {
  const uintptr_t words[] = {Word(instance), Word(text)};
  return DruvCallByTable(154, words, 2);
}

int32_t DRUV_AppendProtocolData(void* loader, const void* byte_buffer, intptr_t length) {
  const uintptr_t words[] = {Word(loader), Word(byte_buffer), Word(length)};
  return DruvCallByTable(155, words, 3);
}

int32_t DRUV_SetProtocolContentType(void* loader, const char* content_type) {
  const uintptr_t words[] = {Word(loader), Word(content_type)};
  return DruvCallByTable(156, words, 2);
}

int32_t DRUV_FinishProtocolData(void* loader) {
  const uintptr_t words[] = {Word(loader)};
  return DruvCallByTable(157, words, 1);
}

int32_t DRUV_AbortProtocolData(void* loader) {
  const uintptr_t words[] = {Word(loader)};
  return DruvCallByTable(158, words, 1);
}

int32_t DRUV_RegisterProtocol(void* instance, const char* scheme_text) {
  const uintptr_t words[] = {Word(instance), Word(scheme_text)};
  return DruvCallByTable(159, words, 2);
}

int32_t DRUV_AnswerSavePassword(void* instance, intptr_t answer) {
  const uintptr_t words[] = {Word(instance), Word(answer)};
  return DruvCallByTable(160, words, 2);
}

int32_t DRUV_ChooseLogin(void* instance, intptr_t index) {
  const uintptr_t words[] = {Word(instance), Word(index)};
  return DruvCallByTable(161, words, 2);
}

int32_t DRUV_CancelLoginChoice(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(162, words, 1);
}

int32_t DRUV_DeleteChosenLogin(void* instance, intptr_t index) {
  const uintptr_t words[] = {Word(instance), Word(index)};
  return DruvCallByTable(163, words, 2);
}

int32_t DRUV_FillForm(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(164, words, 1);
}

int32_t DRUV_GetLoginCount(void* instance, void* count) {
  const uintptr_t words[] = {Word(instance), Word(count)};
  return DruvCallByTable(165, words, 2);
}

int32_t DRUV_GetLoginHost(void* instance, intptr_t index, void* text) {
  const uintptr_t words[] = {Word(instance), Word(index), Word(text)};
  return DruvCallByTable(166, words, 3);
}

int32_t DRUV_GetLoginUser(void* instance, intptr_t index, void* text) {
  const uintptr_t words[] = {Word(instance), Word(index), Word(text)};
  return DruvCallByTable(167, words, 3);
}

int32_t DRUV_DeleteLogin(void* instance, intptr_t index) {
  const uintptr_t words[] = {Word(instance), Word(index)};
  return DruvCallByTable(168, words, 2);
}

int32_t DRUV_SubscribeFeed(const char* address) {
  const uintptr_t words[] = {Word(address)};
  return DruvCallByTable(169, words, 1);
}

int32_t DRUV_UnsubscribeFeed(const char* address) {
  const uintptr_t words[] = {Word(address)};
  return DruvCallByTable(170, words, 1);
}

int32_t DRUV_DeclineFeed() {
  return DruvCallByTable(171, nullptr, 0);
}

int32_t DRUV_CallStoredFunction(void* record, void* argument) {
  const uintptr_t words[] = {Word(record), Word(argument)};
  return DruvCallByTable(172, words, 2);
}

int32_t DRUV_HasFeedLinks(void* window, void* flag) {
  const uintptr_t words[] = {Word(window), Word(flag)};
  return DruvCallByTable(173, words, 2);
}

int32_t DRUV_HasWidgetLinks(void* window, void* flag) {
  const uintptr_t words[] = {Word(window), Word(flag)};
  return DruvCallByTable(174, words, 2);
}

int32_t DRUV_SetUpdateCheck(void* instance, intptr_t flag) {
  const uintptr_t words[] = {Word(instance), Word(flag)};
  return DruvCallByTable(175, words, 2);
}

int32_t DRUV_PurgeUrlCache() {
  return DruvCallByTable(176, nullptr, 0);
}

int32_t DRUV_OpenGeneratedPage(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(177, words, 1);
}

int32_t DRUV_SetProfileFolders(const char* text0, const char* text1) {
  const uintptr_t words[] = {Word(text0), Word(text1)};
  return DruvCallByTable(179, words, 2);
}

int32_t DRUV_PrepareDocumentView(void* window, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(window), Word(word0), Word(word1)};
  return DruvCallByTable(180, words, 3);
}

int32_t DRUV_PrepareDocumentViewChecked(void* window, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(window), Word(word0), Word(word1)};
  return DruvCallByTable(181, words, 3);
}

int32_t DRUV_SetPointerImageFromFile(intptr_t hot_x, intptr_t hot_y, intptr_t width, intptr_t height, intptr_t stride, intptr_t format, const char* file_name, intptr_t has_alpha, void* palette, void* view) {
  const uintptr_t words[] = {Word(hot_x), Word(hot_y), Word(width), Word(height), Word(stride), Word(format), Word(file_name), Word(has_alpha), Word(palette), Word(view)};
  return DruvCallByTable(182, words, 10);
}

int32_t DRUV_Reserved183(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2), Word(word3)};
  return DruvCallByTable(183, words, 4);
}

int32_t DRUV_Reserved184(intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(word0), Word(word1)};
  return DruvCallByTable(184, words, 2);
}

int32_t DRUV_Reserved185(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2), Word(word3)};
  return DruvCallByTable(185, words, 4);
}

int32_t DRUV_Reserved186(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3, intptr_t word4, intptr_t word5, intptr_t word6) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2), Word(word3), Word(word4), Word(word5), Word(word6)};
  return DruvCallByTable(186, words, 7);
}

int32_t DRUV_Reserved187(const char* word0, intptr_t word02, intptr_t word1, intptr_t word2, intptr_t word3, intptr_t word4, intptr_t word5) {
  const uintptr_t words[] = {Word(word0), Word(word02), Word(word1), Word(word2), Word(word3), Word(word4), Word(word5)};
  return DruvCallByTable(187, words, 7);
}

int32_t DRUV_Reserved188(const char* text) {
  const uintptr_t words[] = {Word(text)};
  return DruvCallByTable(188, words, 1);
}

int32_t DRUV_GetCurrentConnection(void* index) {
  const uintptr_t words[] = {Word(index)};
  return DruvCallByTable(189, words, 1);
}

int32_t DRUV_SelectConnection(intptr_t index) {
  const uintptr_t words[] = {Word(index)};
  return DruvCallByTable(190, words, 1);
}

int32_t DRUV_ListConnections(void* names, intptr_t capacity, void* count) {
  const uintptr_t words[] = {Word(names), Word(capacity), Word(count)};
  return DruvCallByTable(191, words, 3);
}

int32_t DRUV_StopSaveJob(void* job) {
  const uintptr_t words[] = {Word(job)};
  return DruvCallByTable(192, words, 1);
}

int32_t DRUV_PauseSaveJob(void* job) {
  const uintptr_t words[] = {Word(job)};
  return DruvCallByTable(193, words, 1);
}

int32_t DRUV_ResumeSaveJob(void* job, intptr_t word) {
  const uintptr_t words[] = {Word(job), Word(word)};
  return DruvCallByTable(194, words, 2);
}

int32_t DRUV_Reserved195(intptr_t word0) {
  const uintptr_t words[] = {Word(word0)};
  return DruvCallByTable(195, words, 1);
}

int32_t DRUV_RemoveSaveJob(void* job) {
  const uintptr_t words[] = {Word(job)};
  return DruvCallByTable(196, words, 1);
}

int32_t DRUV_StopWindowLoading(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(197, words, 1);
}

int32_t DRUV_Reserved198(intptr_t word0, intptr_t word1, intptr_t word2) {
  const uintptr_t words[] = {Word(word0), Word(word1), Word(word2)};
  return DruvCallByTable(198, words, 3);
}

int32_t DRUV_GetCompletions(const uni_char* text, intptr_t* list, intptr_t* count, intptr_t limit) {
  const uintptr_t words[] = {Word(text), Word(list), Word(count), Word(limit)};
  return DruvCallByTable(199, words, 4);
}

int32_t DRUV_FreeCompletions(intptr_t* list, intptr_t* count) {
  const uintptr_t words[] = {Word(list), Word(count)};
  return DruvCallByTable(200, words, 2);
}

int32_t DRUV_GetStoredLogin(intptr_t index, void* address, void* user, intptr_t kind) {
  const uintptr_t words[] = {Word(index), Word(address), Word(user), Word(kind)};
  return DruvCallByTable(201, words, 4);
}

int32_t DRUV_SetStoredLogin(const char* address, const char* user, intptr_t kind) {
  const uintptr_t words[] = {Word(address), Word(user), Word(kind)};
  return DruvCallByTable(202, words, 3);
}

int32_t DRUV_GetFolderPath(void* handle, intptr_t kind, void* text) {
  const uintptr_t words[] = {Word(handle), Word(kind), Word(text)};
  return DruvCallByTable(203, words, 3);
}

int32_t DRUV_GetMenuLinkUrl(void* instance, void* buffer, intptr_t size) {
  const uintptr_t words[] = {Word(instance), Word(buffer), Word(size)};
  return DruvCallByTable(204, words, 3);
}

int32_t DRUV_GetFocusedInputKind(void* instance, void* kind) {
  const uintptr_t words[] = {Word(instance), Word(kind)};
  return DruvCallByTable(205, words, 2);
}

int32_t DRUV_GetUrlAttribute(const uni_char* url, void* buffer, intptr_t size) {
  const uintptr_t words[] = {Word(url), Word(buffer), Word(size)};
  return DruvCallByTable(206, words, 3);
}

int32_t DRUV_GetFocusedImageInfo(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(207, words, 1);
}

int32_t DRUV_SaveUrlData(const uni_char* url, const uni_char* file_name) {
  const uintptr_t words[] = {Word(url), Word(file_name)};
  return DruvCallByTable(208, words, 2);
}

int32_t DRUV_DropUrlData(const uni_char* url) {
  const uintptr_t words[] = {Word(url)};
  return DruvCallByTable(209, words, 1);
}

int32_t DRUV_CopyMenuLinkUrl(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(210, words, 1);
}

int32_t DRUV_SelectAll(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(211, words, 1);
}

int32_t DRUV_GetSelectionText(void* window, void* text) {
  const uintptr_t words[] = {Word(window), Word(text)};
  return DruvCallByTable(212, words, 2);
}

int32_t DRUV_IsLoading(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(213, words, 1);
}

int32_t DRUV_GetSkinBitmap(const uni_char* name, intptr_t* bitmap, void* width, void* height) {
  const uintptr_t words[] = {Word(name), Word(bitmap), Word(width), Word(height)};
  return DruvCallByTable(216, words, 4);
}

int32_t DRUV_GetBookmarksRoot() {
  return DruvCallByTable(217, nullptr, 0);
}

int32_t DRUV_NextBookmark() {
  return DruvCallByTable(218, nullptr, 0);
}

int32_t DRUV_GetBookmarkParent(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(219, words, 1);
}

int32_t DRUV_FindBookmarkByName(const uni_char* name) {
  const uintptr_t words[] = {Word(name)};
  return DruvCallByTable(220, words, 1);
}

int32_t DRUV_FindBookmarkByUrl(const uni_char* url) {
  const uintptr_t words[] = {Word(url)};
  return DruvCallByTable(221, words, 1);
}

int32_t DRUV_FindBookmark(const uni_char* text, intptr_t match_mode) {
  const uintptr_t words[] = {Word(text), Word(match_mode)};
  return DruvCallByTable(222, words, 2);
}

int32_t DRUV_GetBookmarkChildren(intptr_t folder, intptr_t* array, intptr_t* count) {
  const uintptr_t words[] = {Word(folder), Word(array), Word(count)};
  return DruvCallByTable(223, words, 3);
}

int32_t DRUV_GetBookmarkPath(intptr_t id, intptr_t* text, intptr_t size) {
  const uintptr_t words[] = {Word(id), Word(text), Word(size)};
  return DruvCallByTable(228, words, 3);
}

int32_t DRUV_GetBookmarkCreated(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(229, words, 1);
}

int32_t DRUV_GetBookmarkExtra(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(230, words, 1);
}

int32_t DRUV_GetBookmarkType(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(231, words, 1);
}

int32_t DRUV_SetBookmark(intptr_t id, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description) {
  const uintptr_t words[] = {Word(id), Word(name), Word(url), Word(short_name), Word(description)};
  return DruvCallByTable(232, words, 5);
}

int32_t DRUV_ClearBookmarks() {
  return DruvCallByTable(233, nullptr, 0);
}

int32_t DRUV_DeleteBookmark(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(234, words, 1);
}

int32_t DRUV_MoveBookmark(intptr_t* id, intptr_t folder, intptr_t position) {
  const uintptr_t words[] = {Word(id), Word(folder), Word(position)};
  return DruvCallByTable(235, words, 3);
}

int32_t DRUV_AddBookmark(intptr_t* id, intptr_t parent, intptr_t unused, intptr_t folder_flag, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description) {
  const uintptr_t words[] = {Word(id), Word(parent), Word(unused), Word(folder_flag), Word(name), Word(url), Word(short_name), Word(description)};
  return DruvCallByTable(236, words, 8);
}

int32_t DRUV_SaveBookmarks() {
  return DruvCallByTable(238, nullptr, 0);
}

int32_t DRUV_GetSvpRoot() {
  return DruvCallByTable(239, nullptr, 0);
}

int32_t DRUV_NextSvpItem() {
  return DruvCallByTable(240, nullptr, 0);
}

int32_t DRUV_GetSvpItemParent(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(241, words, 1);
}

int32_t DRUV_FindSvpItemByName(const uni_char* name) {
  const uintptr_t words[] = {Word(name)};
  return DruvCallByTable(242, words, 1);
}

int32_t DRUV_FindSvpItemByUrl(const uni_char* url) {
  const uintptr_t words[] = {Word(url)};
  return DruvCallByTable(243, words, 1);
}

int32_t DRUV_FindSvpItem(const uni_char* text, intptr_t match_mode) {
  const uintptr_t words[] = {Word(text), Word(match_mode)};
  return DruvCallByTable(244, words, 2);
}

int32_t DRUV_GetSvpItemChildren(intptr_t folder, void* array, void* count) {
  const uintptr_t words[] = {Word(folder), Word(array), Word(count)};
  return DruvCallByTable(245, words, 3);
}

int32_t DRUV_GetSvpItemPath(intptr_t id, void* text, intptr_t size) {
  const uintptr_t words[] = {Word(id), Word(text), Word(size)};
  return DruvCallByTable(250, words, 3);
}

int32_t DRUV_GetSvpItemExtra(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(251, words, 1);
}

int32_t DRUV_GetSvpItemCreated(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(252, words, 1);
}

int32_t DRUV_GetSvpItemType(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(253, words, 1);
}

int32_t DRUV_IsSvpItemInside(intptr_t id, intptr_t folder) {
  const uintptr_t words[] = {Word(id), Word(folder)};
  return DruvCallByTable(254, words, 2);
}

int32_t DRUV_SetSvpItem(intptr_t id, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description) {
  const uintptr_t words[] = {Word(id), Word(name), Word(url), Word(short_name), Word(description)};
  return DruvCallByTable(255, words, 5);
}

int32_t DRUV_ClearSvp() {
  return DruvCallByTable(256, nullptr, 0);
}

int32_t DRUV_DeleteSvpItem(intptr_t id) {
  const uintptr_t words[] = {Word(id)};
  return DruvCallByTable(257, words, 1);
}

int32_t DRUV_MoveSvpItem(intptr_t id, intptr_t folder, intptr_t position) {
  const uintptr_t words[] = {Word(id), Word(folder), Word(position)};
  return DruvCallByTable(258, words, 3);
}

int32_t DRUV_AddSvpItem(void* id, intptr_t parent, intptr_t unused, intptr_t folder_flag, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description) {
  const uintptr_t words[] = {Word(id), Word(parent), Word(unused), Word(folder_flag), Word(name), Word(url), Word(short_name), Word(description)};
  return DruvCallByTable(259, words, 8);
}

int32_t DRUV_SaveSvp() {
  return DruvCallByTable(260, nullptr, 0);
}

int32_t DRUV_SetPrimaryWindow(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(262, words, 1);
}

int32_t DRUV_CreateBitmapView(intptr_t width, intptr_t height, intptr_t kind, void* host_dc, void* memory_dc, void* pixels, void* view) {
  const uintptr_t words[] = {Word(width), Word(height), Word(kind), Word(host_dc), Word(memory_dc), Word(pixels), Word(view)};
  return DruvCallByTable(263, words, 7);
}

int32_t DRUV_ResizeBitmapView(intptr_t width, intptr_t height, void* pixels, void* view) {
  const uintptr_t words[] = {Word(width), Word(height), Word(pixels), Word(view)};
  return DruvCallByTable(264, words, 4);
}

int32_t DRUV_SetWindowState(void* window, intptr_t value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(265, words, 2);
}

int32_t DRUV_GetWindowState(void* window, void* value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(266, words, 2);
}

int32_t DRUV_SetUaPostPlatform(const uni_char* token) {
  const uintptr_t words[] = {Word(token)};
  return DruvCallByTable(267, words, 1);
}

int32_t DRUV_SetUaProfUrl(const uni_char* token) {
  const uintptr_t words[] = {Word(token)};
  return DruvCallByTable(268, words, 1);
}

int32_t DRUV_SetUaPhoneSoftware(const uni_char* token) {
  const uintptr_t words[] = {Word(token)};
  return DruvCallByTable(269, words, 1);
}

int32_t DRUV_SetUaMidpProfile(const uni_char* token) {
  const uintptr_t words[] = {Word(token)};
  return DruvCallByTable(270, words, 1);
}

int32_t DRUV_SendScriptEvent(const char* text0, const char* text1) {
  const uintptr_t words[] = {Word(text0), Word(text1)};
  return DruvCallByTable(272, words, 2);
}

int32_t DRUV_GetGlobalHistoryCount() {
  return DruvCallByTable(273, nullptr, 0);
}

int32_t DRUV_ClearGlobalHistory() {
  return DruvCallByTable(274, nullptr, 0);
}

int32_t DRUV_GetGlobalHistoryItem(intptr_t index, void* url, void* url_size, void* title, void* title_size, void* time, void* age) {
  const uintptr_t words[] = {Word(index), Word(url), Word(url_size), Word(title), Word(title_size), Word(time), Word(age)};
  return DruvCallByTable(275, words, 7);
}

int32_t DRUV_CallOnCoreThread(void* function, void* user_data, intptr_t word, const char* text0, const char* text1) {
  const uintptr_t words[] = {Word(function), Word(user_data), Word(word), Word(text0), Word(text1)};
  return DruvCallByTable(276, words, 5);
}

int32_t DRUV_CallOnCoreThreadSync(void* function, intptr_t word0, intptr_t word1, intptr_t word2) {
  const uintptr_t words[] = {Word(function), Word(word0), Word(word1), Word(word2)};
  return DruvCallByTable(277, words, 4);
}

int32_t DRUV_HasPendingForm(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(278, words, 1);
}

int32_t DRUV_ScrollToElement(void* window, intptr_t value, intptr_t word0, intptr_t word1) {
  const uintptr_t words[] = {Word(window), Word(value), Word(word0), Word(word1)};
  return DruvCallByTable(279, words, 4);
}

int32_t DRUV_ShowPageInfo(void* window, void* other_window) {
  const uintptr_t words[] = {Word(window), Word(other_window)};
  return DruvCallByTable(280, words, 2);
}

int32_t DRUV_GetSiteLogin(const uni_char* site, intptr_t index, void* user, void* password) {
  const uintptr_t words[] = {Word(site), Word(index), Word(user), Word(password)};
  return DruvCallByTable(281, words, 4);
}

int32_t DRUV_SetSiteLogin(const uni_char* site, const uni_char* user, const uni_char* password) {
  const uintptr_t words[] = {Word(site), Word(user), Word(password)};
  return DruvCallByTable(282, words, 3);
}

int32_t DRUV_RemoveSiteLogin(const uni_char* site, const uni_char* user) {
  const uintptr_t words[] = {Word(site), Word(user)};
  return DruvCallByTable(283, words, 2);
}

int32_t DRUV_SearchPage(void* window, const uni_char* text, const DruvSearchRequest* search_request) {
  const uintptr_t words[] = {Word(window), Word(text), Word(search_request)};
  return DruvCallByTable(284, words, 3);
}

int32_t DRUV_GetSkinValue(const char* name, intptr_t fallback) {
  const uintptr_t words[] = {Word(name), Word(fallback)};
  return DruvCallByTable(285, words, 2);
}

int32_t DRUV_AnswerMessageBox(void* request, intptr_t flag) {
  const uintptr_t words[] = {Word(request), Word(flag)};
  return DruvCallByTable(286, words, 2);
}

int32_t DRUV_SetMemoryLimits(intptr_t heap_limit, intptr_t allocation_limit) {
  const uintptr_t words[] = {Word(heap_limit), Word(allocation_limit)};
  return DruvCallByTable(287, words, 2);
}

int32_t DRUV_SetViewColor(void* view, const uint8_t* colour_bytes) {
  const uintptr_t words[] = {Word(view), Word(colour_bytes)};
  return DruvCallByTable(288, words, 2);
}

int32_t DRUV_RequestCompletions(const uni_char* text, void* caller_data) {
  const uintptr_t words[] = {Word(text), Word(caller_data)};
  return DruvCallByTable(289, words, 2);
}

int32_t DRUV_SetBacklightRequirement(intptr_t flag) {
  const uintptr_t words[] = {Word(flag)};
  return DruvCallByTable(290, words, 1);
}

int32_t DRUV_CheckForUpdate(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(291, words, 1);
}

int32_t DRUV_LeaveInputField(void* instance) {
  const uintptr_t words[] = {Word(instance)};
  return DruvCallByTable(292, words, 1);
}

int32_t DRUV_LoadBookmarks() {
  return DruvCallByTable(293, nullptr, 0);
}

int32_t DRUV_ExportBookmarks(intptr_t folder) {
  const uintptr_t words[] = {Word(folder)};
  return DruvCallByTable(294, words, 1);
}

int32_t DRUV_GetEditSelection(void* start, void* end) {
  const uintptr_t words[] = {Word(start), Word(end)};
  return DruvCallByTable(295, words, 2);
}

int32_t DRUV_SetEditText(intptr_t word, const uni_char* text) {
  const uintptr_t words[] = {Word(word), Word(text)};
  return DruvCallByTable(296, words, 2);
}

int32_t DRUV_SetEditSelection(intptr_t start, intptr_t end) {
  const uintptr_t words[] = {Word(start), Word(end)};
  return DruvCallByTable(297, words, 2);
}

int32_t DRUV_ToggleWindowSetting(void* window, intptr_t value) {
  const uintptr_t words[] = {Word(window), Word(value)};
  return DruvCallByTable(298, words, 2);
}

int32_t DRUV_GetChildViewCount(void* window) {
  const uintptr_t words[] = {Word(window)};
  return DruvCallByTable(299, words, 1);
}

int32_t DRUV_NotifyViews(void* window, intptr_t flag) {
  const uintptr_t words[] = {Word(window), Word(flag)};
  return DruvCallByTable(300, words, 2);
}

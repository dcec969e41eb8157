// The DRUV_ call functions, one for each call type that has a function:
// each carries its arguments as its row of the call table says (direct in
// direct mode, else a call record with the copies the row names) and
// answers as that row says. The type is noted after each declaration.
// The core thread's own functions, the pointer event, the window type and
// the cached calls are in druv_interface.h and druv_cached_calls.h.
//
// Threads: any thread.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "embed/druv_call_types.h"

int32_t DRUV_CreateView(intptr_t width, intptr_t height, intptr_t row_length_bytes, intptr_t kind, void* pixel_buffer, void* view);  // 1
int32_t DRUV_DestroyView(void* view);  // 2
int32_t DRUV_ResizeView(intptr_t width, intptr_t height, intptr_t row_length_bytes, void* pixel_buffer, void* view);  // 3
int32_t DRUV_SetViewOwner(void* owner, void* view);  // 5
int32_t DRUV_SetViewVisible(void* view, intptr_t visible);  // 6
int32_t DRUV_InvalidateView(const DruvRect* rect, void* view);  // 7
int32_t DRUV_PaintView(void* view);  // 8
int32_t DRUV_CreateChildView(void* rect, intptr_t host_word_a, intptr_t host_word_b, void* parent);  // 9
int32_t DRUV_DestroyChildView(void* child_view, void* parent_view);  // 10
int32_t DRUV_ShowPointer(void* view);  // 12
int32_t DRUV_HidePointer(void* view);  // 13
int32_t DRUV_SetPointerImage(intptr_t hot_x, intptr_t hot_y, intptr_t width, intptr_t height, intptr_t stride, intptr_t format, void* pixels, intptr_t has_alpha, void* palette, void* view);  // 14
int32_t DRUV_SendWheelEvent(intptr_t kind, intptr_t x, intptr_t y, intptr_t amount, void* view);  // 15
int32_t DRUV_SendKeyEvent(intptr_t direction, intptr_t key_code, intptr_t modifier_state);  // 16
int32_t DRUV_AddFontResource(const char* font_file_path);  // 17
int32_t DRUV_CreateWindow(void* instance, void* window, void* view);  // 21
int32_t DRUV_DestroyWindow(void* instance, void* window);  // 22
int32_t DRUV_Reserved23(void* window, const char* text);  // 23
int32_t DRUV_Reserved24(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3);  // 24
int32_t DRUV_Reserved25(const uni_char* word0, void* window);  // 25
int32_t DRUV_Reserved26(const uni_char* word0, void* window);  // 26
int32_t DRUV_Reserved27(const uni_char* word0, intptr_t data_word);  // 27
int32_t DRUV_Reserved28(intptr_t word0, intptr_t word1);  // 28
int32_t DRUV_Reserved29(void* window);  // 29
int32_t DRUV_Reserved30(void* window);  // 30
int32_t DRUV_Reserved31(void* window);  // 31
int32_t DRUV_Reserved32(void* window, intptr_t word0, intptr_t word1);  // 32
int32_t DRUV_Reserved33(void* window, intptr_t data_word);  // 33
int32_t DRUV_Reserved34(intptr_t word0);  // 34
int32_t DRUV_Reserved35(intptr_t word0);  // 35
int32_t DRUV_AnswerDialogText(void* window, const char* text);  // 36
int32_t DRUV_AnswerDialogChoice(void* window, const char* text, intptr_t word0, intptr_t word1);  // 37
int32_t DRUV_SetWindowHostView(void* window, intptr_t value);  // 38
int32_t DRUV_GetWindowRect(void* window, void* rectangle);  // 39
int32_t DRUV_SetWindowRect(void* window, void* rectangle);  // 40
int32_t DRUV_ShowWindow(void* window);  // 41
int32_t DRUV_HideWindow(void* window);  // 42
int32_t DRUV_FocusWindow(void* window);  // 43
int32_t DRUV_UnfocusWindow(void* window);  // 44
int32_t DRUV_ReparentWindowView(void* window, void* parent_view);  // 45
int32_t DRUV_SetHostViewport(void* window, void* pixel_buffer, intptr_t width, intptr_t height, intptr_t stride);  // 46
int32_t DRUV_PostUrl(void* window, const char* url, const char* body, const char* content_type);  // 47
int32_t DRUV_OpenUrl(void* window, const char* url);  // 48
int32_t DRUV_OpenUrlDirect(void* window, const char* url);  // 49
int32_t DRUV_GetHistoryCounts(void* window, void* count_entries_back, void* count_forward);  // 50
int32_t DRUV_GoForward(void* window);  // 51
int32_t DRUV_GoBack(void* window);  // 52
int32_t DRUV_GoHistory(void* window, intptr_t offset);  // 53
int32_t DRUV_StopLoading(void* window);  // 54
int32_t DRUV_Reload(void* window);  // 55
int32_t DRUV_Relayout(void* window, intptr_t flag);  // 56
int32_t DRUV_FindText(void* window, const char* text, intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3);  // 57
int32_t DRUV_ResetFind(void* window);  // 58
int32_t DRUV_FocusDocumentView(void* window);  // 59
int32_t DRUV_HideWindowView(void* window);  // 60
int32_t DRUV_GetHistoryEntry(void* window, intptr_t offset_current_entry, void* url, void* title);  // 61
int32_t DRUV_ClearHistory(void* window);  // 62
int32_t DRUV_GetZoomOption(void* window, void* value);  // 63
int32_t DRUV_SetZoomOption(void* window, intptr_t value);  // 64
int32_t DRUV_GetZoom(void* window, void* percent);  // 65
int32_t DRUV_SetZoom(void* window, intptr_t percent);  // 66
int32_t DRUV_GetSecurityState(void* window, void* state);  // 67
int32_t DRUV_GetScrollPosition(void* window, void* x, void* y);  // 68
int32_t DRUV_ScrollTo(void* window, intptr_t x, intptr_t y);  // 69
int32_t DRUV_SetLayoutMode(void* window, intptr_t mode);  // 70
int32_t DRUV_GetLayoutMode(void* window);  // 71
int32_t DRUV_SetImageMode(void* window, intptr_t mode);  // 72
int32_t DRUV_GetImageMode(void* window);  // 73
int32_t DRUV_SetWindowValue(void* window, intptr_t value);  // 74
int32_t DRUV_GetWindowValue(void* window);  // 75
int32_t DRUV_SetEncoding(void* window, intptr_t encoding_index_0_44);  // 76
int32_t DRUV_GetEncoding(void* window, void* encoding_index);  // 77
int32_t DRUV_GetWindowIcon(void* window, void* pixels, void* width, void* height);  // 78
int32_t DRUV_GetWindowIconUrl(void* window, void* url);  // 79
int32_t DRUV_RunScript(void* window, const char* script_text);  // 80
int32_t DRUV_SendAuthentication(void* window, const char* user, const char* password, void* request);  // 81
int32_t DRUV_CancelAuthentication(void* window, void* request);  // 82
int32_t DRUV_GetDocumentSize(void* window, void* width, void* height);  // 83
int32_t DRUV_GetSuggestedFileName(void* window, void* name);  // 84
int32_t DRUV_SavePage(void* window, intptr_t flag, const char* path);  // 85
int32_t DRUV_AttachWindowOwner(void* window);  // 86
int32_t DRUV_DetachWindowOwner(void* window);  // 87
int32_t DRUV_CopySelection(void* window);  // 88
int32_t DRUV_GetBackgroundColor(void* window, void* four_bytes);  // 89
int32_t DRUV_GetWindowTitle(void* window, void* text);  // 90
int32_t DRUV_EnableScrolling(void* window);  // 91
int32_t DRUV_DisableScrolling(void* window);  // 92
int32_t DRUV_NavigateDirection(void* window, intptr_t direction, intptr_t x, intptr_t y, intptr_t mode, intptr_t flags);  // 93
int32_t DRUV_ActivateHighlight(void* window);  // 94
int32_t DRUV_ActivateFocused(void* window);  // 95
int32_t DRUV_RefreshHighlight(void* window);  // 96
int32_t DRUV_ClearWindowFlag(void* window);  // 97
int32_t DRUV_SetWindowFlag(void* window);  // 98
int32_t DRUV_InvokeWindowAction(void* window);  // 99
int32_t DRUV_GetFocusFlags(void* window, void* flags);  // 100
int32_t DRUV_Reserved101(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3);  // 101
int32_t DRUV_Reserved102(intptr_t word0);  // 102
int32_t DRUV_Reserved103(intptr_t word0, intptr_t word1);  // 103
int32_t DRUV_ScrollViewTo(void* window, intptr_t x, intptr_t y);  // 109
int32_t DRUV_SaveUrlToFile(const char* url, const char* file_name, void* job, intptr_t report);  // 124
int32_t DRUV_FindSaveJob(void* job);  // 125
int32_t DRUV_HandOffContent(const char* file_name, const char* url, const char* content_type, intptr_t flag);  // 126
int32_t DRUV_GetCertificateList(void* instance, void* listing, intptr_t kind);  // 127
int32_t DRUV_ReleaseCertificateList(void* instance, void* listing, intptr_t keep_flag);  // 128
int32_t DRUV_GetCertificateCount(void* listing);  // 129
int32_t DRUV_GetCertificateInfo(void* listing, intptr_t index, void* description);  // 130
int32_t DRUV_SetCertificateFlags(void* listing, intptr_t index, intptr_t word0, intptr_t word1);  // 131
int32_t DRUV_DeleteCertificate(void* listing, intptr_t index);  // 132
int32_t DRUV_ImportCertificate(void* listing, const char* text);  // 133
int32_t DRUV_GetCookieList(void* instance, void* cookies, void* count);  // 134
int32_t DRUV_FreeCookieList(void* instance);  // 135
int32_t DRUV_AddCookie(void* instance, const DruvCookieTexts* cookie);  // 136
int32_t DRUV_DeleteCookies(void* instance);  // 137
int32_t DRUV_ReportLowMemory(void* instance);  // 138
int32_t DRUV_ClearCache(void* instance);  // 139
int32_t DRUV_SetSystemColor(void* instance, uint32_t packed_colour_word);  // 140
int32_t DRUV_SetIntSetting(void* instance, intptr_t setting_id, intptr_t value);  // 141
int32_t DRUV_GetIntSetting(void* instance, intptr_t setting_id, void* value);  // 142
int32_t DRUV_SetStringSetting(void* instance, intptr_t setting_id, const char* value);  // 143
int32_t DRUV_GetStringSetting(void* instance, intptr_t setting_id, void* text);  // 144
int32_t DRUV_CommitPreferences(void* instance);  // 145
int32_t DRUV_SetPreference(void* instance, const char* section, const char* key, const char* value);  // 146
int32_t DRUV_GetPreference(void* instance, const char* section, const char* key, void* text);  // 147
int32_t DRUV_SetLinkColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2);  // 148
int32_t DRUV_SetTextColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2);  // 149
int32_t DRUV_SetDefaultFont(void* instance, intptr_t font_value);  // 150
int32_t DRUV_SetHighlightColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3);  // 151
int32_t DRUV_SetFocusColors(void* instance, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t colour3);  // 152
int32_t DRUV_SetBackgroundColor(void* instance, uint32_t colour, uint32_t alpha);  // 153
int32_t DRUV_Reserved154(void* instance, const char* text);  // 154
int32_t DRUV_AppendProtocolData(void* loader, const void* byte_buffer, intptr_t length);  // 155
int32_t DRUV_SetProtocolContentType(void* loader, const char* content_type);  // 156
int32_t DRUV_FinishProtocolData(void* loader);  // 157
int32_t DRUV_AbortProtocolData(void* loader);  // 158
int32_t DRUV_RegisterProtocol(void* instance, const char* scheme_text);  // 159
int32_t DRUV_AnswerSavePassword(void* instance, intptr_t answer);  // 160
int32_t DRUV_ChooseLogin(void* instance, intptr_t index);  // 161
int32_t DRUV_CancelLoginChoice(void* instance);  // 162
int32_t DRUV_DeleteChosenLogin(void* instance, intptr_t index);  // 163
int32_t DRUV_FillForm(void* window);  // 164
int32_t DRUV_GetLoginCount(void* instance, void* count);  // 165
int32_t DRUV_GetLoginHost(void* instance, intptr_t index, void* text);  // 166
int32_t DRUV_GetLoginUser(void* instance, intptr_t index, void* text);  // 167
int32_t DRUV_DeleteLogin(void* instance, intptr_t index);  // 168
int32_t DRUV_SubscribeFeed(const char* address);  // 169
int32_t DRUV_UnsubscribeFeed(const char* address);  // 170
int32_t DRUV_DeclineFeed();  // 171
int32_t DRUV_CallStoredFunction(void* record, void* argument);  // 172
int32_t DRUV_HasFeedLinks(void* window, void* flag);  // 173
int32_t DRUV_HasWidgetLinks(void* window, void* flag);  // 174
int32_t DRUV_SetUpdateCheck(void* instance, intptr_t flag);  // 175
int32_t DRUV_PurgeUrlCache();  // 176
int32_t DRUV_OpenGeneratedPage(void* window);  // 177
// The program's version text, a constant.
const char* DRUV_GetVersion();                                         // 178
int32_t DRUV_SetProfileFolders(const char* text0, const char* text1);  // 179
int32_t DRUV_PrepareDocumentView(void* window, intptr_t word0, intptr_t word1);  // 180
int32_t DRUV_PrepareDocumentViewChecked(void* window, intptr_t word0, intptr_t word1);  // 181
int32_t DRUV_SetPointerImageFromFile(intptr_t hot_x, intptr_t hot_y, intptr_t width, intptr_t height, intptr_t stride, intptr_t format, const char* file_name, intptr_t has_alpha, void* palette, void* view);  // 182
int32_t DRUV_Reserved183(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3);  // 183
int32_t DRUV_Reserved184(intptr_t word0, intptr_t word1);  // 184
int32_t DRUV_Reserved185(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3);  // 185
int32_t DRUV_Reserved186(intptr_t word0, intptr_t word1, intptr_t word2, intptr_t word3, intptr_t word4, intptr_t word5, intptr_t word6);  // 186
int32_t DRUV_Reserved187(const char* word0, intptr_t word02, intptr_t word1, intptr_t word2, intptr_t word3, intptr_t word4, intptr_t word5);  // 187
int32_t DRUV_Reserved188(const char* text);  // 188
int32_t DRUV_GetCurrentConnection(void* index);  // 189
int32_t DRUV_SelectConnection(intptr_t index);  // 190
int32_t DRUV_ListConnections(void* names, intptr_t capacity, void* count);  // 191
int32_t DRUV_StopSaveJob(void* job);  // 192
int32_t DRUV_PauseSaveJob(void* job);  // 193
int32_t DRUV_ResumeSaveJob(void* job, intptr_t word);  // 194
int32_t DRUV_Reserved195(intptr_t word0);  // 195
int32_t DRUV_RemoveSaveJob(void* job);  // 196
int32_t DRUV_StopWindowLoading(void* window);  // 197
int32_t DRUV_Reserved198(intptr_t word0, intptr_t word1, intptr_t word2);  // 198
int32_t DRUV_GetCompletions(const uni_char* text, intptr_t* list, intptr_t* count, intptr_t limit);  // 199
int32_t DRUV_FreeCompletions(intptr_t* list, intptr_t* count);  // 200
int32_t DRUV_GetStoredLogin(intptr_t index, void* address, void* user, intptr_t kind);  // 201
int32_t DRUV_SetStoredLogin(const char* address, const char* user, intptr_t kind);  // 202
int32_t DRUV_GetFolderPath(void* handle, intptr_t kind, void* text);  // 203
int32_t DRUV_GetMenuLinkUrl(void* instance, void* buffer, intptr_t size);  // 204
int32_t DRUV_GetFocusedInputKind(void* instance, void* kind);  // 205
int32_t DRUV_GetUrlAttribute(const uni_char* url, void* buffer, intptr_t size);  // 206
int32_t DRUV_GetFocusedImageInfo(void* window);  // 207
int32_t DRUV_SaveUrlData(const uni_char* url, const uni_char* file_name);  // 208
int32_t DRUV_DropUrlData(const uni_char* url);  // 209
int32_t DRUV_CopyMenuLinkUrl(void* instance);  // 210
int32_t DRUV_SelectAll(void* window);  // 211
int32_t DRUV_GetSelectionText(void* window, void* text);  // 212
int32_t DRUV_IsLoading(void* window);  // 213
int32_t DRUV_GetSkinBitmap(const uni_char* name, intptr_t* bitmap, void* width, void* height);  // 216
int32_t DRUV_GetBookmarksRoot();  // 217
int32_t DRUV_NextBookmark();  // 218
int32_t DRUV_GetBookmarkParent(intptr_t id);  // 219
int32_t DRUV_FindBookmarkByName(const uni_char* name);  // 220
int32_t DRUV_FindBookmarkByUrl(const uni_char* url);  // 221
int32_t DRUV_FindBookmark(const uni_char* text, intptr_t match_mode);  // 222
int32_t DRUV_GetBookmarkChildren(intptr_t folder, intptr_t* array, intptr_t* count);  // 223
// An item's text, copied on the core thread into a buffer the calling
// thread keeps for the getter: valid until the same getter is called again
// on that thread; the host does not free it. The URL and the title are
// empty for an id that names no item (a folder's URL is empty); the short
// name and the description are null for a folder or an id that names no
// item. Null also when the copy cannot be made.
const uni_char* DRUV_GetBookmarkUrl(intptr_t id);                          // 224
const uni_char* DRUV_GetBookmarkTitle(intptr_t id);                        // 225
const uni_char* DRUV_GetBookmarkShortName(intptr_t id);                    // 226
const uni_char* DRUV_GetBookmarkDescription(intptr_t id);                  // 227
int32_t DRUV_GetBookmarkPath(intptr_t id, intptr_t* text, intptr_t size);  // 228
int32_t DRUV_GetBookmarkCreated(intptr_t id);  // 229
int32_t DRUV_GetBookmarkExtra(intptr_t id);  // 230
int32_t DRUV_GetBookmarkType(intptr_t id);  // 231
int32_t DRUV_SetBookmark(intptr_t id, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description);  // 232
int32_t DRUV_ClearBookmarks();  // 233
int32_t DRUV_DeleteBookmark(intptr_t id);  // 234
int32_t DRUV_MoveBookmark(intptr_t* id, intptr_t folder, intptr_t position);  // 235
int32_t DRUV_AddBookmark(intptr_t* id, intptr_t parent, intptr_t unused, intptr_t folder_flag, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description);  // 236
int32_t DRUV_SaveBookmarks();  // 238
int32_t DRUV_GetSvpRoot();  // 239
int32_t DRUV_NextSvpItem();  // 240
int32_t DRUV_GetSvpItemParent(intptr_t id);  // 241
int32_t DRUV_FindSvpItemByName(const uni_char* name);  // 242
int32_t DRUV_FindSvpItemByUrl(const uni_char* url);  // 243
int32_t DRUV_FindSvpItem(const uni_char* text, intptr_t match_mode);  // 244
int32_t DRUV_GetSvpItemChildren(intptr_t folder, void* array, void* count);  // 245
// As 224 to 227; a saved page's short name is its saved file's path.
const uni_char* DRUV_GetSvpItemUrl(intptr_t id);                      // 246
const uni_char* DRUV_GetSvpItemTitle(intptr_t id);                    // 247
const uni_char* DRUV_GetSvpItemShortName(intptr_t id);                // 248
const uni_char* DRUV_GetSvpItemDescription(intptr_t id);              // 249
int32_t DRUV_GetSvpItemPath(intptr_t id, void* text, intptr_t size);  // 250
int32_t DRUV_GetSvpItemExtra(intptr_t id);  // 251
int32_t DRUV_GetSvpItemCreated(intptr_t id);  // 252
int32_t DRUV_GetSvpItemType(intptr_t id);  // 253
int32_t DRUV_IsSvpItemInside(intptr_t id, intptr_t folder);  // 254
int32_t DRUV_SetSvpItem(intptr_t id, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description);  // 255
int32_t DRUV_ClearSvp();  // 256
int32_t DRUV_DeleteSvpItem(intptr_t id);  // 257
int32_t DRUV_MoveSvpItem(intptr_t id, intptr_t folder, intptr_t position);  // 258
int32_t DRUV_AddSvpItem(void* id, intptr_t parent, intptr_t unused, intptr_t folder_flag, const uni_char* name, const uni_char* url, const uni_char* short_name, const uni_char* description);  // 259
int32_t DRUV_SaveSvp();  // 260
int32_t DRUV_SetPrimaryWindow(void* window);  // 262
int32_t DRUV_CreateBitmapView(intptr_t width, intptr_t height, intptr_t kind, void* host_dc, void* memory_dc, void* pixels, void* view);  // 263
int32_t DRUV_ResizeBitmapView(intptr_t width, intptr_t height, void* pixels, void* view);  // 264
int32_t DRUV_SetWindowState(void* window, intptr_t value);  // 265
int32_t DRUV_GetWindowState(void* window, void* value);  // 266
int32_t DRUV_SetUaPostPlatform(const uni_char* token);  // 267
int32_t DRUV_SetUaProfUrl(const uni_char* token);  // 268
int32_t DRUV_SetUaPhoneSoftware(const uni_char* token);  // 269
int32_t DRUV_SetUaMidpProfile(const uni_char* token);  // 270
int32_t DRUV_SendScriptEvent(const char* text0, const char* text1);  // 272
int32_t DRUV_GetGlobalHistoryCount();  // 273
int32_t DRUV_ClearGlobalHistory();  // 274
int32_t DRUV_GetGlobalHistoryItem(intptr_t index, void* url, void* url_size, void* title, void* title_size, void* time, void* age);  // 275
int32_t DRUV_CallOnCoreThread(void* function, void* user_data, intptr_t word, const char* text0, const char* text1);  // 276
int32_t DRUV_CallOnCoreThreadSync(void* function, intptr_t word0, intptr_t word1, intptr_t word2);  // 277
int32_t DRUV_HasPendingForm(void* window);  // 278
int32_t DRUV_ScrollToElement(void* window, intptr_t value, intptr_t word0, intptr_t word1);  // 279
int32_t DRUV_ShowPageInfo(void* window, void* other_window);  // 280
int32_t DRUV_GetSiteLogin(const uni_char* site, intptr_t index, void* user, void* password);  // 281
int32_t DRUV_SetSiteLogin(const uni_char* site, const uni_char* user, const uni_char* password);  // 282
int32_t DRUV_RemoveSiteLogin(const uni_char* site, const uni_char* user);  // 283
int32_t DRUV_SearchPage(void* window, const uni_char* text, const DruvSearchRequest* search_request);  // 284
int32_t DRUV_GetSkinValue(const char* name, intptr_t fallback);  // 285
int32_t DRUV_AnswerMessageBox(void* request, intptr_t flag);  // 286
int32_t DRUV_SetMemoryLimits(intptr_t heap_limit, intptr_t allocation_limit);  // 287
int32_t DRUV_SetViewColor(void* view, const uint8_t* colour_bytes);  // 288
int32_t DRUV_RequestCompletions(const uni_char* text, void* caller_data);  // 289
int32_t DRUV_SetBacklightRequirement(intptr_t flag);  // 290
int32_t DRUV_CheckForUpdate(void* instance);  // 291
int32_t DRUV_LeaveInputField(void* instance);  // 292
int32_t DRUV_LoadBookmarks();  // 293
int32_t DRUV_ExportBookmarks(intptr_t folder);  // 294
int32_t DRUV_GetEditSelection(void* start, void* end);  // 295
int32_t DRUV_SetEditText(intptr_t word, const uni_char* text);  // 296
int32_t DRUV_SetEditSelection(intptr_t start, intptr_t end);  // 297
int32_t DRUV_ToggleWindowSetting(void* window, intptr_t value);  // 298
int32_t DRUV_GetChildViewCount(void* window);  // 299
int32_t DRUV_NotifyViews(void* window, intptr_t flag);  // 300

// The host's direct layer calls: trees of named nodes (kind 0 plain, 1 a
// group, 2 an image) with their place, opacity, mode, messages and images.
// A null node is answered without touching anything.
//
// Threads: the UI thread, directly; the nodes are its own.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "embed/druv_call_types.h"

class NodeTransform;

// 0 with the node in out; 1 without out or for another kind; -1 when it
// cannot be made.
int32_t DRUV_CreateLayer(void** out, intptr_t kind, const uni_char* name);
// Out of its parent and gone, with an image node's image.
void DRUV_DestroyLayer(void* node);
// Size null: the image's own. 0 when the node took it (kinds 0 and 1 have
// nothing to take); 1 without node or when it was refused.
int32_t DRUV_LayerSetImage(void* node, const DruvPair* size, void* image);
void DRUV_LayerSetActive(void* node, intptr_t flag);
int32_t DRUV_LayerIsActive(void* node);
void* DRUV_LayerUpdate(void* node, uint32_t time_value, const NodeTransform* parent,
                       intptr_t opacity);
int32_t DRUV_LayerPaint(void* node, void* target);
int32_t DRUV_LayerHitTest(void* node, intptr_t x, intptr_t y);
// The node's answer; the node's own word when either is null.
intptr_t DRUV_LayerAddChild(void* node, void* child);
intptr_t DRUV_LayerInsertChildFirst(void* node, void* child);
intptr_t DRUV_LayerRemoveChild(void* node, void* child);
intptr_t DRUV_LayerRemoveChildren(void* node);
int32_t DRUV_LayerPostMessage(void* node, intptr_t id, intptr_t first, intptr_t second,
                              intptr_t record_kind, intptr_t queue_kind);
int32_t DRUV_LayerSetPosition(void* node, DruvPair point);
// (-1, -1) without node.
void DRUV_LayerGetPosition(DruvPair* out, void* node);
void DRUV_LayerGetScreenPosition(DruvPair* out, void* node);
// (1, -1) without node or for a node without an image.
void DRUV_LayerGetImageSize(DruvPair* out, void* node);
void DRUV_LayerSetImageSize(void* node, DruvPair size);
void DRUV_LayerSetImageRect(void* node, DruvPair point, DruvPair size);
void DRUV_LayerSetImageData(void* node, void* data);
void DRUV_LayerSetOpacity(void* node, intptr_t value);
int32_t DRUV_LayerGetOpacity(void* node);
// 1 with override, else 2 with flag, else 0.
void DRUV_LayerSetMode(void* node, intptr_t flag, intptr_t override_flag);
int32_t DRUV_LayerGetChildCount(void* node);
// The child; the node itself (out untouched) for an index out of range.
void* DRUV_LayerGetChild(void* node, intptr_t index, void** out);

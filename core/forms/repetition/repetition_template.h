// Repetition templates: an element with repeat="template" stands for the
// blocks copied from it among its siblings, each carrying its index in
// repeat, with the template's id in brackets in its attribute values
// replaced by that index. Adding (by add buttons, scripts and the page's
// start blocks, within repeat-max, repeat-min and repeat-start), removing
// and moving blocks, and the four buttons that do it.
//
// Core thread only. Walks are loops over siblings and subtrees, never
// recursion; the loops that add blocks stop at 1000.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;
class RepetitionDocument;

// More blocks than this are never added by one minimum or start.
inline constexpr int32_t MAX_BLOCKS_ADDED_AT_ONCE = 1000;

bool IsRepetitionTemplate(const MarkupNode* element);
bool IsRepetitionBlock(const MarkupNode* element);
// An optional "-" then digits, nothing else.
bool ParseRepetitionIndex(const uni_char* text, int32_t* index);
// The block's index; 0 for other elements.
int32_t GetRepetitionIndex(const MarkupNode* element);

bool BlockBelongsToTemplate(const MarkupNode* block, const MarkupNode* template_element);
MarkupNode* FindBlockTemplate(RepetitionDocument* document, MarkupNode* block);
// The template the button's template attribute names.
MarkupNode* FindButtonTemplate(RepetitionDocument* document, MarkupNode* button);
// What a button acts on: the template it names (no block), or its nearest
// block and that block's template.
void FindRepetitionTarget(RepetitionDocument* document, MarkupNode* element, MarkupNode** block,
                          MarkupNode** template_element);
int32_t CountTemplateBlocks(RepetitionDocument* document, MarkupNode* template_element);
bool CanMoveRepetitionBlock(RepetitionDocument* document, MarkupNode* block, bool down);

// 0 also when repeat-max stops it (*added null); -1 for a template without
// a parent; -2 when out of memory, nothing added.
[[nodiscard]] Status AddRepetitionBlock(RepetitionDocument* document, MarkupNode* template_element,
                                        MarkupNode* reference, bool use_index, int32_t index, MarkupNode** added);
[[nodiscard]] Status AddRepetitionBlockAfter(RepetitionDocument* document, MarkupNode* template_element,
                                             MarkupNode* reference, MarkupNode** added);
[[nodiscard]] Status AddRepetitionBlockWithIndex(RepetitionDocument* document, MarkupNode* template_element,
                                                 MarkupNode* reference, int32_t index, MarkupNode** added);
[[nodiscard]] Status RemoveRepetitionBlock(RepetitionDocument* document, MarkupNode* block);
[[nodiscard]] Status RunDeferredBlockRemoval(RepetitionDocument* document, MarkupNode* block,
                                             MarkupNode* template_element);
// By that many blocks, down when positive.
[[nodiscard]] Status MoveRepetitionBlock(RepetitionDocument* document, MarkupNode* block, int32_t distance);
[[nodiscard]] Status EnsureRepeatMin(RepetitionDocument* document, MarkupNode* template_element);
[[nodiscard]] Status CreateStartBlocks(RepetitionDocument* document, MarkupNode* template_element);
// A template or block the parser has just finished.
[[nodiscard]] Status InitRepetitionElement(RepetitionDocument* document, MarkupNode* element);

bool IsRepetitionButtonUsable(RepetitionDocument* document, MarkupNode* button);
bool IsDisabledRepetitionButton(RepetitionDocument* document, MarkupNode* element);
// STATUS_NO_STEP for a button that cannot act.
[[nodiscard]] Status ActivateRepetitionButton(RepetitionDocument* document, MarkupNode* button);

[[nodiscard]] Status FireRepetitionAdded(RepetitionDocument* document, MarkupNode* template_element,
                                         MarkupNode* block);
[[nodiscard]] Status FireRepetitionRemoved(RepetitionDocument* document, MarkupNode* template_element,
                                           MarkupNode* block);
[[nodiscard]] Status FireRepetitionMoved(RepetitionDocument* document, MarkupNode* template_element,
                                         MarkupNode* block);

/*
 * Publishes the module once its scratch texts exist, and on teardown withdraws the pointers to it
 * before freeing them.
 */
#include "core/style/module/style_module.h"

#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/style/computed/image_references.h"

StyleModule* StyleModule::active_ = nullptr;

StyleModule::~StyleModule() {
  if (active_ == this) active_ = nullptr;
}

void StyleModule::Init(const CoreStartupInfo& /*info*/) {
  Own<uni_char[]> text = MakeOwnArray<uni_char>(TEXT_UNITS);
  Own<char[]> number_text = MakeOwnArray<char>(NUMBER_TEXT_BYTES);
  Own<uni_char[]> attribute_text = MakeOwnArray<uni_char>(ATTRIBUTE_TEXT_UNITS);
  // Checked before the members are assigned, so a failed Init leaves no partial set of texts.
  if (!text || !number_text || !attribute_text) RaiseNoMemory();
  text_ = std::move(text);
  number_text_ = std::move(number_text);
  attribute_text_ = std::move(attribute_text);
  if (MarkupModule* markup = MarkupModule::Active()) markup->SetStyleObjects(&style_objects_);
  active_ = this;
}

void StyleModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  MarkupModule* markup = MarkupModule::Active();
  // Clears the slot only while it holds this module's maker; one installed by another owner stays.
  if (markup && markup->StyleObjects() == &style_objects_) markup->SetStyleObjects(nullptr);
  text_.reset();
  number_text_.reset();
  attribute_text_.reset();
  match_scratch_.Free();
  first_line_element_ = nullptr;
  ForgetImageReferences();
}

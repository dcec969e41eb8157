#include "core/base/strings/text_converter.h"

namespace {
CharsetConverterFactory* g_converter_factory = nullptr;
}  // namespace

CharsetConverter::~CharsetConverter() = default;
CharsetConverterFactory::~CharsetConverterFactory() = default;

void SetCharsetConverterFactory(CharsetConverterFactory* factory) noexcept { g_converter_factory = factory; }
CharsetConverterFactory* GetCharsetConverterFactory() noexcept { return g_converter_factory; }

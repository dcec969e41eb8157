#include "core/base/unicode/arabic_forms.h"

#include "core/base/unicode/unicode_tables.h"

namespace {

uni_char FormOf(const ArabicFormTable& table, uni_char c, int position) {
  if (position < ARABIC_ISOLATED || position > ARABIC_MEDIAL) return 0;
  const ArabicFormEntry* entry = unicode_tables::LookupForms(table, c);
  return entry ? entry->forms[position] : 0;
}

}  // namespace

uni_char ArabicPresentationForm(uni_char c, int position) {
  uni_char form = FormOf(unicode_tables::ARABIC_FORMS, c, position);
  return form != 0 ? form : c;
}

int ArabicJoiningType(uni_char c) {
  return unicode_tables::LookupRange(unicode_tables::JOINING_TYPE, c);
}

uni_char LamAlefLigature(uni_char alef, int position) {
  return FormOf(unicode_tables::LAM_ALEF_FORMS, alef, position);
}

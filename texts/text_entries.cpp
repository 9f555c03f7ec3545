/*
 * Flattens an edition's table into keyed entries, in K7310_UI_TEXTS order, by expanding that list
 * with three entry macros. Each entry points into the table, so the table must outlive the
 * returned vector.
 */
#include <string>

#include "texts/texts.h"

namespace k7310 {

std::vector<TextEntry> TextEntries(const UiTexts& t) {
  std::vector<TextEntry> out;
  // Keys each item as name[i]. An absent of -1 matches no index, so then no item may be empty.
  const auto list = [&out](const char* name, const auto& texts, int absent) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      out.push_back({std::string(name) + "[" + std::to_string(i) + "]", &texts[i], static_cast<int>(i) == absent});
  };
#define K7310_TEXT_ENTRY(name) out.push_back({#name, &t.name, false});
#define K7310_TEXTS_ENTRY(name, count) list(#name, t.name, -1);
#define K7310_TITLES_ENTRY(name, absent) list(#name, t.name, absent);
  K7310_UI_TEXTS(K7310_TEXT_ENTRY, K7310_TEXTS_ENTRY, K7310_TITLES_ENTRY)
  // An edition without the "About BTL" item has no text for it.
  for (TextEntry& e : out)
    if (e.key == "BTL1") e.mayBeEmpty = !t.Traits.HasBtl1;
#undef K7310_TEXT_ENTRY
#undef K7310_TEXTS_ENTRY
#undef K7310_TITLES_ENTRY
  return out;
}

}  // namespace k7310

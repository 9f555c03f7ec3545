// The English edition: what Texts() gives in a program that links k7310_texts_en.
#include "texts/editions.h"

namespace k7310 {

const UiTexts& Texts() { return EnglishTexts(); }

}  // namespace k7310

// The Chinese edition: what Texts() gives in a program that links k7310_texts_zh.
#include "texts/editions.h"

namespace k7310 {

const UiTexts& Texts() { return ChineseTexts(); }

}  // namespace k7310

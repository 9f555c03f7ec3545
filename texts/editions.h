// Every edition's table by its own name, so that a test can hold two editions side by side. A program reaches its
// one table through Texts() (texts/texts.h) and links one edition library; the window's code never names an edition.
#pragma once

#include "texts/texts.h"

namespace k7310 {

const UiTexts& EnglishTexts();
const UiTexts& ChineseTexts();

}  // namespace k7310

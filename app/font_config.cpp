#include "app/font_config.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <string>

#include "kit/edition_fonts.h"

namespace k7310 {

namespace {

// Where the font configuration says that a font is not to be hinted (the CJK font's package says so for it), its hint
// style is none too: Qt reads the hint style alone and would otherwise hint such a font all the same. The edition's
// own face (kit/edition_fonts.h), cut from that font, is drawn as that font is.
std::string NoHintingRules() {
  return std::string(R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="family"><string>)") +
         kEditionFace + R"(</string></test>
    <edit name="hinting" mode="assign"><bool>false</bool></edit>
  </match>
  <match target="font">
    <test name="hinting"><bool>false</bool></test>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
  </match>
</fontconfig>
)";
}

void ReadFontConfiguration() {
  if (!FcInit()) return;
  const std::string rules = NoHintingRules();
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rules.c_str()), FcFalse);
}

}  // namespace

FontConfigReader::FontConfigReader() : reader_(ReadFontConfiguration) {}

FontConfigReader::~FontConfigReader() { Wait(); }

void FontConfigReader::Wait() {
  if (!reader_.joinable()) return;
  reader_.join();
  // What the reading freed stays in the thread's own malloc arena, where the rest of the program will not reuse it.
  malloc_trim(0);
}

}  // namespace k7310

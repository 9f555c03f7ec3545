#include "app/font_config.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>

namespace k7310 {

FontConfigReader::FontConfigReader() : reader_([] { FcInit(); }) {}

FontConfigReader::~FontConfigReader() { Wait(); }

void FontConfigReader::Wait() {
  if (!reader_.joinable()) return;
  reader_.join();
  // What the reading freed stays in the thread's own malloc arena, where the rest of the program will not reuse it.
  malloc_trim(0);
}

}  // namespace k7310

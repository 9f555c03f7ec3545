// The fonts of the program's edition. The window asks for the faces its layout was drawn for, or their metric twins
// (Liberation Sans for "MS Sans Serif" and Arial, Liberation Serif for "Times New Roman", Caladea for "Cambria",
// Liberation Mono for "Courier New"); none of them has Chinese characters. An edition that shows them names its face
// (EditionTraits::ScriptFont): every face the window asks for, and the application's own font (message boxes, file
// dialogs), then falls back to that face first, so that its characters come from it whatever else is installed.
#pragma once

namespace k7310 {

// Before the first window is made; again is harmless.
void InstallEditionFonts();

}  // namespace k7310

// The fonts of the program's edition. The window asks for the faces its layout was drawn for, or their metric twins
// (Liberation Sans for "MS Sans Serif" and Arial, Liberation Serif for "Times New Roman", Caladea for "Cambria",
// Liberation Mono for "Courier New"); none of them has Chinese characters, nor the full-width colon of "Load： ".
//
// The program carries its edition's own face, kEditionFace: the glyphs of every character of its texts beyond ASCII,
// cut from the CJK font when the program is built (kit/edition_font.py). Every face the window asks for, and the
// application's own font (message boxes, file dialogs), fall back to it first; then, for characters the texts do
// not have (a group name typed in Chinese), to the edition's script face (EditionTraits::ScriptFont, the installed
// CJK font) where the edition names one, so that they come from it whatever else is installed. Drawing the texts so
// reads a face of some 50 KB held in memory, not pages from all over a 5 MB file, each of which the system maps
// with its neighbours (about 1.9 MiB of the Chinese window's resident memory at its first paint).
#pragma once

namespace k7310 {

inline constexpr char kEditionFace[] = "K7310 Edition";

// Before the first window is made; again is harmless. Sets the fallbacks only: no font is looked at yet.
void InstallEditionFonts();

// Adds the edition's own face to the font database, once: after the font configuration has been read and before
// the first text is measured. Without the face in the program (a test that links none), the fallbacks go to the
// script face as before.
void AddEditionFace();

}  // namespace k7310

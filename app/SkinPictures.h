// The pictures of the window's skin, built into the program.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

class TBlendBMP;
class TPictureTray;

// The 529 x 337 background, decoded from its JPEG by Qt's image reader;
// a null image when the reader cannot decode it.
QImage SkinBackground();
// The 16 x 16 overflow lamp, lit and dark, drawn with white left out.
void LoadLampPictures(TBlendBMP& lamp);
// The 88 x 32 filter switch, on and off, drawn with white left out.
void LoadSwitchPictures(TBlendBMP& lamp);
// The slider knob; white is left out.
void LoadKnobPicture(TPictureTray& tray);
// The about box's picture.
QImage AboutPicture();
QIcon ProgramIcon();

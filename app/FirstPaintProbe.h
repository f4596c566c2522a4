// Reports when a window has painted for the first time, for the start-up
// benchmark: with RUVOWF_FIRST_PAINT_PROBE set, the program prints the wall
// clock time of its first paint in nanoseconds and ends.
#pragma once

class QWidget;

// Watches `window` when the environment asks for it.
void InstallFirstPaintProbe(QWidget& window);

// The sound device on SDL2 audio. The only unit that includes <SDL.h>.
#pragma once

#include <memory>

#include "WaveDevice.h"

// A device that opens SDL's audio subsystem on Open and leaves it on Close.
// SDL_AUDIODRIVER picks the driver as usual ("disk" writes to a file).
std::unique_ptr<WaveDevice> MakeSdlWaveDevice();

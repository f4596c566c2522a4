// The channel setting of the device components; the channel count is the
// value plus 1.
#pragma once

#include <cstdint>

enum MWnChannels : std::uint8_t { mwMono = 0, mwStereo = 1 };

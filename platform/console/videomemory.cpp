// The screen buffer itself, which the programs write and the presenter
// reads: the DOS video memory, not the presenter's state.
#include "platform/console/video.h"

std::uint8_t VideoMemory[VideoCells * 2];

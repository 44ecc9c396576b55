#pragma once

// The OpenAL headers with the extension prototypes we call directly (OpenAL Soft
// exports them). Included only by the audio sources.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

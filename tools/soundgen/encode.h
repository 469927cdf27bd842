// tools/soundgen/encode.h — turns a finished sound into file bytes: Ogg Vorbis through libvorbisenc for the pack,
// 16-bit PCM WAV for listening. The Ogg stream serial number is given by the caller, so a file's bytes depend only
// on its samples.
#pragma once

#include "master.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sg {

using Bytes = std::vector<unsigned char>;

// VBR Ogg Vorbis at `quality` (−0.1 .. 1.0); empty on an encoder failure.
Bytes encodeOgg(const Sound &sound, uint32_t serial, float quality, const std::string &title);
Bytes encodeWav(const Sound &sound);

// A stable 32-bit number for a name (FNV-1a), used as the stream serial.
uint32_t nameSerial(const std::string &name);

}  // namespace sg

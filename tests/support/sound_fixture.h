// tests/support/sound_fixture.h — small sound data for tests: WAV images of plain tones, and packs made of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit mono WAV image: `frames` samples of a square wave at the given amplitude (0 to 32767).
std::vector<unsigned char> makeWav(int64_t frames, int sampleRate = 22050, int amplitude = 8000);

// Writes a version-2 pack with every entry stored raw. Returns the path.
std::string writeRawPack(const std::string &path,
                         const std::vector<std::pair<std::string, std::vector<unsigned char>>> &entries);

// A pack holding every name in `names` as a short tone (long enough to be heard playing for a while).
std::string writeTonePack(const std::string &path, const std::vector<std::string> &names, int64_t frames = 22050);

// Ogg Vorbis (VBR at `quality`, -0.1 to 1) of interleaved float samples in -1..1; empty when the encoder refuses.
std::vector<uint8_t> encodeOgg(const std::vector<float> &samples, int channels, int rate, float quality = 0.5f);

std::string tempPath(const std::string &name);   // a fresh path in a temporary folder of this test run

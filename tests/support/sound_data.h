// tests/support/sound_data.h — small sound data for tests and benchmarks: WAV images, Ogg Vorbis made on the spot,
// packs of plain tones, and the name of every sound the game loads. Needs neither GoogleTest nor the game.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every entry name the game loads from the sound data: fixed names, the numbered step and pain series, and four
// files per weapon, numbered from 0 (fists) to 5 (taser). The tests check it against soundgen's catalogue.
std::vector<std::string> allGameSoundNames();

struct WavChunk {
    const char *id;
    std::vector<uint8_t> bytes;
};

// RIFF, "fmt " (16 bytes of PCM format), then the given chunks in order.
std::vector<uint8_t> wavFile(int channels, int rate, int bits, const std::vector<WavChunk> &chunks);
std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t> &samples);
// 16-bit PCM of the given interleaved samples.
std::vector<uint8_t> wav16(const std::vector<int16_t> &samples, int channels = 1, int rate = 44100);
// A mono 16-bit WAV holding one level for `frames` frames (16384 is half of full scale).
std::vector<uint8_t> steadyWav(int frames, int16_t level = 16384, int rate = 44100);
// A 16-bit mono WAV image: `frames` samples of a square wave at the given amplitude (0 to 32767).
std::vector<uint8_t> makeWav(int64_t frames, int sampleRate = 22050, int amplitude = 8000);

// Writes a version-2 pack with every entry stored raw. Returns the path.
std::string writeRawPack(const std::string &path, const std::vector<std::pair<std::string, std::vector<uint8_t>>> &entries);

// A pack holding every name in `names` as a short tone (long enough to be heard playing for a while).
std::string writeTonePack(const std::string &path, const std::vector<std::string> &names, int64_t frames = 22050);

// Ogg Vorbis (VBR at `quality`, -0.1 to 1) of interleaved float samples in -1..1; empty when the encoder refuses.
std::vector<uint8_t> encodeOgg(const std::vector<float> &samples, int channels, int rate, float quality = 0.5f);

std::string tempPath(const std::string &name);   // a path in this test program's temporary folder (gone at its end)

// runtime/internal/sound_engine_decode.h — turning a sound file image into PCM, for the sound engine (and its tests and
// fuzzers). No device is needed. Every read is bounded by the image: a file whose sizes lie is refused or cut short,
// never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoder the engine may try on an image. open gives an instance, or nullptr when the data is not its format.
// read fills up to `bytes` bytes of 16-bit little-endian interleaved PCM and gives the count written; with `loop`
// set it starts over at the end of the stream instead of stopping.
struct AudioDecoder {
    const char *name;
    void *(*open)(const uint8_t *image, size_t length);
    int64_t (*read)(void *instance, uint8_t *out, int64_t bytes, bool loop);
    void (*rewind)(void *instance);
    int (*channels)(void *instance);
    int64_t (*frames)(void *instance);   // whole stream
    int (*sample_rate)(void *instance);
    void (*close)(void *instance);
};

const AudioDecoder &snd_ogg_decoder();      // Ogg Vorbis through libvorbisfile, reading the image in place

// A PCM WAV image as found by snd_parse_wav: `data` points into the image.
struct WavImage {
    int channels = 0;        // 1 or 2
    int sample_rate = 0;     // Hz, above 0
    int bits = 0;            // 8 (unsigned) or 16 (signed)
    const uint8_t *data = nullptr;
    int64_t frames = 0;      // whole frames in the data chunk
};

// Reads a RIFF WAV: "fmt " must be the first chunk (at offset 12); chunks after it are stepped over to the first
// "data" chunk, which must lie wholly inside the image. false for anything else, or for a format we cannot play.
bool snd_parse_wav(const uint8_t *image, size_t length, WavImage &wav);

// Decoded sound: interleaved PCM, frames * channels * (bits / 8) bytes.
struct DecodedSound {
    int channels = 0;        // 1 or 2
    int sample_rate = 0;
    int bits = 16;
    int64_t frames = 0;
    std::vector<uint8_t> pcm;
};

// An image beginning with "RIFF" is read as WAV; anything else goes to the decoders in order, the first that
// accepts it wins. A stream that ends early leaves the rest silent; one of more than two channels is folded into
// stereo. false when nothing can read it (or no memory).
bool snd_decode_image(const uint8_t *image, size_t length, const std::vector<const AudioDecoder *> &decoders,
                      DecodedSound &sound);

// Any bytes as a WAV image. The reader must never look outside the image (the address sanitizer watches every
// read of the exact-size input); what it accepts must be playable and lie wholly inside the image, and decoding
// must copy exactly those samples.
#include "runtime/internal/sound_engine_decode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_wav: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WavImage wav;
    const bool readable = snd_parse_wav(data, size, wav);
    DecodedSound sound;
    const bool decoded = snd_decode_image(data, size, {}, sound);
    check(readable == decoded, "the reader and the decoder disagree");
    if (!readable)
        return 0;

    check(wav.channels == 1 || wav.channels == 2, "channel count");
    check(wav.bits == 8 || wav.bits == 16, "sample size");
    check(wav.sample_rate > 0, "sample rate");
    check(wav.frames >= 0, "frame count");
    const size_t bytes = size_t(wav.frames) * size_t(wav.channels) * size_t(wav.bits / 8);
    // the first chunk after the format starts at 20 plus its stated size, so 28 is the earliest data can begin
    check(wav.data >= data + 28 && wav.data <= data + size, "data outside the image");
    check(bytes <= size_t(data + size - wav.data), "data runs past the image");
    check(std::memcmp(wav.data - 8, "data", 4) == 0, "data chunk header");

    check(sound.channels == wav.channels && sound.bits == wav.bits && sound.sample_rate == wav.sample_rate &&
              sound.frames == wav.frames,
          "decoded description");
    check(sound.pcm.size() == bytes, "decoded size");
    check(bytes == 0 || std::memcmp(sound.pcm.data(), wav.data, bytes) == 0, "decoded samples");
    return 0;
}

// runtime/sound_engine_decode.cpp — PCM WAV images, and the choice between WAV and the registered decoders.
#include "runtime/internal/sound_engine_decode.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// WAV samples and the 16-bit PCM handed to OpenAL are both little-endian; this code does not swap bytes.
static_assert(std::endian::native == std::endian::little, "the sound engine expects a little-endian machine");

static uint32_t readU32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static uint16_t readU16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The format fields sit at fixed offsets of the first chunk, which must be "fmt "; the chunks after it are stepped
// over (8-byte header plus the size it gives) until "data". Offsets are 64-bit, so sizes near 4 GiB cannot wrap.
bool snd_parse_wav(const uint8_t *image, size_t length, WavImage &wav)
{
    wav = WavImage{};
    if (!image || length < 36 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 12, "fmt ", 4) != 0)
        return false;
    const int channels = readU16(image + 22);
    const uint32_t rate = readU32(image + 24);
    const int bits = readU16(image + 34);
    // Only what OpenAL plays as it is: mono or stereo, unsigned 8-bit or signed 16-bit samples.
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 || rate > INT32_MAX)
        return false;

    uint64_t at = 20 + uint64_t(readU32(image + 16));
    while (at + 8 <= length) {
        const uint64_t size = readU32(image + at + 4);
        if (std::memcmp(image + at, "data", 4) == 0) {
            if (at + 8 + size > length)
                return false;   // the data would run past the end of the image
            const int64_t frameBytes = int64_t(channels) * (bits / 8);
            const int64_t frames = int64_t(size) / frameBytes;
            if (frames * frameBytes > INT32_MAX)
                return false;
            wav.channels = channels;
            wav.sample_rate = int(rate);
            wav.bits = bits;
            wav.data = image + at + 8;
            wav.frames = frames;
            return true;
        }
        at += 8 + size;
    }
    return false;
}

static bool decodeWav(const uint8_t *image, size_t length, DecodedSound &sound)
{
    WavImage wav;
    if (!snd_parse_wav(image, length, wav))
        return false;
    const size_t bytes = size_t(wav.frames) * size_t(wav.channels) * size_t(wav.bits / 8);
    try {
        sound.pcm.assign(wav.data, wav.data + bytes);
    } catch (const std::bad_alloc &) {
        return false;
    }
    sound.channels = wav.channels;
    sound.sample_rate = wav.sample_rate;
    sound.bits = wav.bits;
    sound.frames = wav.frames;
    return true;
}

// Where a channel of a surround stream goes in stereo, as left and right weights. Ogg Vorbis orders the channels
// of its layouts of 3 to 8 as below (L left, R right, C centre, F the low-frequency channel, left out); a stream
// of more channels has a layout of its maker's own, and every channel goes to the middle.
static void stereoWeights(int channels, int channel, float &left, float &right)
{
    static const char *const layouts[] = {"", "", "", "LCR", "LRLR", "LCRLR", "LCRLRF", "LCRLRCF", "LCRLRLRF"};
    const char where = channels <= 8 ? layouts[channels][channel] : 'C';
    left = where == 'L' ? 1.0f : where == 'C' ? 0.70710678f : 0.0f;
    right = where == 'R' ? 1.0f : where == 'C' ? 0.70710678f : 0.0f;
}

// OpenAL plays mono and stereo: a stream of more channels is folded into stereo. Each side is the weighted sum of
// the channels divided by the sum of its weights, so the result never clips.
static void foldIntoStereo(DecodedSound &sound)
{
    const int channels = sound.channels;
    std::vector<float> toLeft(static_cast<size_t>(channels)), toRight(static_cast<size_t>(channels));
    float leftSum = 0, rightSum = 0;
    for (int c = 0; c < channels; ++c) {
        stereoWeights(channels, c, toLeft[size_t(c)], toRight[size_t(c)]);
        leftSum += toLeft[size_t(c)];
        rightSum += toRight[size_t(c)];
    }
    const size_t frames = size_t(sound.frames);
    const auto *in = reinterpret_cast<const int16_t *>(sound.pcm.data());
    std::vector<uint8_t> stereo(frames * 4);
    auto *out = reinterpret_cast<int16_t *>(stereo.data());
    for (size_t f = 0; f < frames; ++f) {
        float left = 0, right = 0;
        for (int c = 0; c < channels; ++c) {
            const float sample = in[f * size_t(channels) + size_t(c)];
            left += sample * toLeft[size_t(c)];
            right += sample * toRight[size_t(c)];
        }
        out[f * 2] = int16_t(std::lround(std::clamp(left / leftSum, -32768.0f, 32767.0f)));
        out[f * 2 + 1] = int16_t(std::lround(std::clamp(right / rightSum, -32768.0f, 32767.0f)));
    }
    sound.pcm = std::move(stereo);
    sound.channels = 2;
}

// The first decoder that accepts the image reads all of it at once; what it cannot deliver stays silent.
static bool decodeWithDecoders(const uint8_t *image, size_t length,
                               const std::vector<const AudioDecoder *> &decoders, DecodedSound &sound)
{
    for (const AudioDecoder *decoder : decoders) {
        void *instance = decoder->open(image, length);
        if (!instance)
            continue;
        const int channels = decoder->channels(instance);
        const int rate = decoder->sample_rate(instance);
        const int64_t frames = decoder->frames(instance);
        const bool playable = channels >= 1 && channels <= 255 && rate > 0 && frames >= 0 &&
                              frames <= INT32_MAX / (channels * 2);
        if (!playable) {
            decoder->close(instance);
            return false;
        }
        const int64_t bytes = frames * channels * 2;
        try {
            sound.pcm.assign(size_t(bytes), 0);
        } catch (const std::bad_alloc &) {
            decoder->close(instance);
            return false;
        }
        decoder->read(instance, sound.pcm.data(), bytes, false);
        decoder->close(instance);
        sound.channels = channels;
        sound.sample_rate = rate;
        sound.bits = 16;
        sound.frames = frames;
        if (channels > 2) {
            try {
                foldIntoStereo(sound);
            } catch (const std::bad_alloc &) {
                sound = DecodedSound{};
                return false;
            }
        }
        return true;
    }
    return false;
}

bool snd_decode_image(const uint8_t *image, size_t length, const std::vector<const AudioDecoder *> &decoders,
                      DecodedSound &sound)
{
    sound = DecodedSound{};
    if (!image)
        return false;
    if (length >= 4 && std::memcmp(image, "RIFF", 4) == 0)
        return decodeWav(image, length, sound);
    return decodeWithDecoders(image, length, decoders, sound);
}

// runtime/sound_engine.cpp — the sound engine on OpenAL Soft: one device and context, 64 AL sources as the
// voices, one AL buffer per sound object, and the idle watchdog that pauses the device when nothing plays.
//
// One lock guards everything here: the sound registry, the voice table and every AL/ALC call, from the game's
// thread and from the watchdog thread alike. A voice that ended by itself is found by its source's state
// (AL_STOPPED) when a voice is needed, when a status is asked and when the watchdog wakes.
#include "runtime/sound_engine.h"
#include "runtime/error_hook.h"
#include "runtime/internal/sound_engine_decode.h"
#include "runtime/sound_engine_testing.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int VOICE_COUNT = 64;
constexpr int64_t IDLE_BEFORE_PAUSE_MS = 10001;
constexpr auto WATCHDOG_WAKE_INTERVAL = std::chrono::milliseconds(2000);
constexpr float PI = 3.14159265358979f;

struct SoundObject {
    int32_t pcm_bytes = 0;
    ALuint buffer = 0;           // the PCM, held by OpenAL from creation to free
    int channels = 0;
    int bits = 0;
    int64_t frames = 0;
    double volume = 100;         // 0..100
    int32_t pan = 0;             // -100 (left)..100 (right)
    int32_t frequency = 0;       // Hz; 0 leaves a playing voice's speed alone
    int32_t base_frequency = 0;  // Hz, the rate of the data
};

struct Voice {
    ALuint source = 0;
    int64_t sound_handle = 0;
    int32_t play_flags = 0;
    bool in_use = false;
    bool paused = false;   // held by snd_pause_all, to go on at snd_resume_all
};

struct Engine {
    std::mutex lock;
    bool ran = false;             // snd_init (or the loopback init) has run
    int64_t firstResult = 0;
    bool initialised = false;
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    bool loopback = false;
    bool devicePaused = false;
    double masterVolume = 100;    // 0..100: scales every voice, on top of each sound's own volume
    Voice voices[VOICE_COUNT];
    std::unordered_map<int64_t, SoundObject> sounds;
    int64_t nextHandle = 1;
    std::vector<const AudioDecoder *> decoders;

    std::thread watchdog;
    std::condition_variable wake;
    bool watchdogQuit = false;
    bool manualWatchdog = false;
    bool noDevice = false;                            // tests: opening the playback device fails as with none present
    void (*playObserver)(int64_t handle) = nullptr;   // tests: told of every voice that starts
    std::optional<int64_t> idleSince;   // tick count of the first idle wake-up
};

// Never destroyed: the game may end the process with the watchdog still running.
Engine &engine = *new Engine;

// The device's mix-ahead: 2 periods of 256 frames (about 12 ms at 44.1 kHz) in place of OpenAL Soft's default
// 3 periods of 1024, so a key press is heard soon. OpenAL Soft 1.19 takes this only from a configuration file read
// at its first call (ALC_REFRESH is ignored), so the file is handed over as an anonymous memory file named in the
// environment, and stays there for the life of the process: the environment is changed once, before the program
// starts other threads (changing it while another thread reads it is unsafe). A player's own ALSOFT_CONF wins.
constexpr const char *shortBufferConfig = "[general]\nperiod_size = 256\nperiods = 2\n";

void handOverShortBufferConfig()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (std::getenv("ALSOFT_CONF"))
        return;
    const int fd = memfd_create("corvanta-alsoft", MFD_CLOEXEC);
    if (fd < 0)
        return;
    const size_t length = std::strlen(shortBufferConfig);
    if (write(fd, shortBufferConfig, length) != ssize_t(length)) {
        close(fd);
        return;
    }
    setenv("ALSOFT_CONF", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
}

int64_t tickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

SoundObject *findSound(int64_t handle)
{
    auto it = engine.sounds.find(handle);
    return it == engine.sounds.end() ? nullptr : &it->second;
}

void releaseVoice(Voice &voice)
{
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    voice.in_use = false;
    voice.sound_handle = 0;
    voice.play_flags = 0;
    voice.paused = false;
}

// Voices whose sound reached its end are free again.
void reclaimEndedVoices()
{
    for (Voice &voice : engine.voices) {
        if (!voice.in_use)
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
            releaseVoice(voice);
    }
}

void stopVoices(int64_t handle)
{
    for (Voice &voice : engine.voices)
        if (voice.in_use && (handle == -1 || voice.sound_handle == handle))
            releaseVoice(voice);
}

void pauseDevice()
{
    if (!engine.loopback)
        alcDevicePauseSOFT(engine.device);
    engine.devicePaused = true;
}

void resumeDevice()
{
    if (!engine.loopback)
        alcDeviceResumeSOFT(engine.device);
    engine.devicePaused = false;
}

void applyVolume(ALuint source, const SoundObject &sound)
{
    alSourcef(source, AL_GAIN, float(sound.volume / 100.0));
}

// Mono: the source sits on a half circle in front of the listener, from full left (-1, 0, 0) through straight
// ahead (0, 0, -1) to full right. Stereo keeps its two channels and swings the far one over to the near side.
void applyPan(ALuint source, const SoundObject &sound)
{
    const float p = float(sound.pan) / 100.0f;
    if (sound.channels == 1) {
        alSource3f(source, AL_POSITION, p, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - p * p)));
        return;
    }
    float angles[2] = {PI / 6, -PI / 6};   // left channel, right channel (counter-clockwise radians)
    if (p > 0)
        angles[0] = PI / 6 - p * PI / 3;
    else if (p < 0)
        angles[1] = -PI / 6 - p * PI / 3;
    alSourcefv(source, AL_STEREO_ANGLES, angles);
}

void applyPitch(ALuint source, const SoundObject &sound)
{
    if (sound.frequency > 0 && sound.base_frequency > 0)
        alSourcef(source, AL_PITCH, float(double(sound.frequency) / sound.base_frequency));
}

void freeSound(int64_t handle)
{
    SoundObject *sound = findSound(handle);
    if (!sound)
        return;
    stopVoices(handle);
    alDeleteBuffers(1, &sound->buffer);
    engine.sounds.erase(handle);
}

int64_t issueHandle()
{
    while (engine.nextHandle <= 0 || engine.sounds.count(engine.nextHandle))
        engine.nextHandle = engine.nextHandle == INT64_MAX ? 1 : engine.nextHandle + 1;
    return engine.nextHandle++;
}

void watchdogStep(int64_t nowMs)
{
    if (!engine.initialised || engine.devicePaused)
        return;
    reclaimEndedVoices();
    const bool anyInUse = std::any_of(std::begin(engine.voices), std::end(engine.voices),
                                      [](const Voice &voice) { return voice.in_use; });
    if (anyInUse) {
        engine.idleSince.reset();
    } else if (!engine.idleSince) {
        engine.idleSince = nowMs;
    } else if (nowMs - *engine.idleSince >= IDLE_BEFORE_PAUSE_MS) {
        pauseDevice();
        engine.idleSince.reset();
    }
}

void watchdogLoop()
{
    ErrorHookThreadStack faultStack;
    std::unique_lock<std::mutex> held(engine.lock);
    while (!engine.watchdogQuit) {
        engine.wake.wait_for(held, WATCHDOG_WAKE_INTERVAL, [] { return engine.watchdogQuit; });
        if (engine.watchdogQuit)
            break;
        watchdogStep(tickMs());
    }
}

void closeDevice()
{
    alcMakeContextCurrent(nullptr);
    if (engine.context)
        alcDestroyContext(engine.context);
    if (engine.device)
        alcCloseDevice(engine.device);
    engine.context = nullptr;
    engine.device = nullptr;
}

// The device is open and its context current: make the voices. Undoes everything on failure.
bool makeVoices()
{
    alGetError();
    alDistanceModel(AL_NONE);   // placement is only the pan: no fading with distance
    for (Voice &voice : engine.voices) {
        voice = Voice{};
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR) {
            for (Voice &made : engine.voices)
                if (made.source)
                    alDeleteSources(1, &made.source);
            return false;
        }
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    return true;
}

// Opens the device (nullptr attributes: the default playback device), pauses it until the first play.
int64_t startEngine(bool loopback, int64_t sampleRate)
{
    if (engine.ran)
        return engine.firstResult;
    engine.ran = true;

    // Plain stereo: no HRTF filtering, which would change what full left and full right mean.
    if (loopback) {
        if (sampleRate < 1 || sampleRate > INT32_MAX)
            return 0;
        handOverShortBufferConfig();   // OpenAL reads its configuration once, at whichever device comes first
        engine.device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!engine.device)
            return 0;
        if (!alcIsRenderFormatSupportedSOFT(engine.device, ALCsizei(sampleRate), ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            closeDevice();
            return 0;
        }
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, ALCint(sampleRate), ALC_HRTF_SOFT, ALC_FALSE, 0};
        engine.context = alcCreateContext(engine.device, attributes);
    } else {
        handOverShortBufferConfig();
        engine.device = engine.noDevice ? nullptr : alcOpenDevice(nullptr);
        if (!engine.device)
            return 0;
        const ALCint attributes[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
        engine.context = alcCreateContext(engine.device, attributes);
    }
    if (!engine.context || !alcMakeContextCurrent(engine.context) || !makeVoices()) {
        closeDevice();
        return 0;
    }
    engine.loopback = loopback;
    alListenerf(AL_GAIN, float(engine.masterVolume / 100.0));
    engine.sounds.clear();
    engine.idleSince.reset();
    pauseDevice();
    engine.watchdogQuit = false;
    if (!loopback && !engine.manualWatchdog)
        engine.watchdog = std::thread(watchdogLoop);
    engine.initialised = true;
    engine.firstResult = 1;
    return 1;
}

} // namespace

void snd_register_ogg_decoder()
{
    std::lock_guard<std::mutex> held(engine.lock);
    const AudioDecoder *ogg = &snd_ogg_decoder();
    if (std::find(engine.decoders.begin(), engine.decoders.end(), ogg) == engine.decoders.end())
        engine.decoders.push_back(ogg);
}

void snd_prepare()
{
    handOverShortBufferConfig();
}

int64_t snd_init()
{
    std::lock_guard<std::mutex> held(engine.lock);
    return startEngine(false, 0);
}

void snd_shutdown()
{
    {
        std::lock_guard<std::mutex> held(engine.lock);
        if (!engine.initialised)
            return;
        engine.watchdogQuit = true;
    }
    engine.wake.notify_all();
    if (engine.watchdog.joinable())
        engine.watchdog.join();

    std::lock_guard<std::mutex> held(engine.lock);
    for (Voice &voice : engine.voices) {
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        alDeleteSources(1, &voice.source);
        voice = Voice{};
    }
    for (auto &entry : engine.sounds)
        alDeleteBuffers(1, &entry.second.buffer);
    engine.sounds.clear();
    closeDevice();
    engine.initialised = false;
    engine.loopback = false;
    engine.devicePaused = false;
    engine.idleSince.reset();
}

int64_t snd_create_from_memory(int64_t handle, const void *image, int64_t length, int64_t /*flags*/)
{
    // 0 names no sound, so a sound is never made under it; -1 asks for an issued handle.
    if (!image || length <= 0 || handle == 0 || handle < -1)
        return 0;
    std::vector<const AudioDecoder *> decoders;
    {
        std::lock_guard<std::mutex> held(engine.lock);
        if (!engine.initialised)
            return 0;
        decoders = engine.decoders;
    }

    DecodedSound decoded;
    if (!snd_decode_image(static_cast<const uint8_t *>(image), size_t(length), decoders, decoded))
        return 0;
    ALenum format = 0;
    if (decoded.channels == 1)
        format = decoded.bits == 16 ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8;
    else
        format = decoded.bits == 16 ? AL_FORMAT_STEREO16 : AL_FORMAT_STEREO8;

    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return 0;
    SoundObject sound;
    alGetError();
    alGenBuffers(1, &sound.buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(sound.buffer, format, decoded.pcm.data(), ALsizei(decoded.pcm.size()), decoded.sample_rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sound.buffer);
        return 0;
    }
    sound.pcm_bytes = int32_t(decoded.pcm.size());
    sound.channels = decoded.channels;
    sound.bits = decoded.bits;
    sound.frames = decoded.frames;
    sound.frequency = decoded.sample_rate;
    sound.base_frequency = decoded.sample_rate;

    const int64_t id = handle == -1 ? issueHandle() : handle;
    freeSound(id);   // a caller-chosen number replaces what lived under it
    engine.sounds.emplace(id, sound);
    return id;
}

bool snd_exists(int64_t handle)
{
    std::lock_guard<std::mutex> held(engine.lock);
    return engine.initialised && findSound(handle) != nullptr;
}

static int64_t startVoice(int64_t handle, int64_t flags)
{
    if (!engine.initialised)
        return 0;
    const SoundObject *sound = findSound(handle);
    if (!sound)
        return 0;
    stopVoices(handle);   // one voice per sound: playing again starts over
    reclaimEndedVoices();
    Voice *voice = nullptr;
    for (Voice &candidate : engine.voices) {
        if (!candidate.in_use) {
            voice = &candidate;
            break;
        }
    }
    if (!voice)
        return 0;

    voice->in_use = true;
    voice->paused = false;
    voice->sound_handle = handle;
    voice->play_flags = int32_t(flags);
    if (engine.devicePaused)
        resumeDevice();
    engine.idleSince.reset();

    alGetError();
    const ALuint source = voice->source;
    alSourcei(source, AL_BUFFER, ALint(sound->buffer));
    alSourcei(source, AL_LOOPING, (flags & 1) ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, 1.0f);
    applyVolume(source, *sound);
    applyPan(source, *sound);
    applyPitch(source, *sound);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        releaseVoice(*voice);
        return 0;
    }
    return 1;
}

int64_t snd_play(int64_t handle, int64_t flags)
{
    int64_t started = 0;
    void (*observer)(int64_t) = nullptr;
    {
        std::lock_guard<std::mutex> held(engine.lock);
        started = startVoice(handle, flags);
        observer = engine.playObserver;
    }
    if (started && observer)
        observer(handle);
    return started;
}

void snd_stop(int64_t handle)
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (engine.initialised && handle != 0)
        stopVoices(handle);
}

// The three setters store the clamped value and hand it at once to the voice playing the sound.
template <typename Apply>
static void setProperty(int64_t handle, Apply apply)
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return;
    SoundObject *sound = findSound(handle);
    if (!sound)
        return;
    apply(*sound);
}

void snd_set_volume(int64_t handle, double volume)
{
    if (std::isnan(volume))
        volume = 0;
    volume = std::clamp(volume, 0.0, 100.0);
    setProperty(handle, [&](SoundObject &sound) {
        sound.volume = volume;
        for (const Voice &voice : engine.voices)
            if (voice.in_use && voice.sound_handle == handle)
                applyVolume(voice.source, sound);
    });
}

void snd_set_master_volume(double volume)
{
    std::lock_guard<std::mutex> held(engine.lock);
    engine.masterVolume = std::isnan(volume) ? 100 : std::clamp(volume, 0.0, 100.0);
    if (engine.initialised)
        alListenerf(AL_GAIN, float(engine.masterVolume / 100.0));
}

double snd_master_volume()
{
    std::lock_guard<std::mutex> held(engine.lock);
    return engine.masterVolume;
}

void snd_set_pan(int64_t handle, int64_t pan)
{
    pan = std::clamp<int64_t>(pan, -100, 100);
    setProperty(handle, [&](SoundObject &sound) {
        sound.pan = int32_t(pan);
        for (const Voice &voice : engine.voices)
            if (voice.in_use && voice.sound_handle == handle)
                applyPan(voice.source, sound);
    });
}

// 0 (or less) is stored as 0: a playing voice keeps its speed, and the next play runs at the data's own rate.
void snd_set_frequency(int64_t handle, int64_t frequency)
{
    frequency = std::clamp<int64_t>(frequency, 0, INT32_MAX);
    setProperty(handle, [&](SoundObject &sound) {
        sound.frequency = int32_t(frequency);
        for (const Voice &voice : engine.voices)
            if (voice.in_use && voice.sound_handle == handle)
                applyPitch(voice.source, sound);
    });
}

void snd_pause_all()
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return;
    for (Voice &voice : engine.voices) {
        if (!voice.in_use)
            continue;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            alSourcePause(voice.source);
            voice.paused = true;
        }
    }
}

void snd_resume_all()
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return;
    for (Voice &voice : engine.voices) {
        if (!voice.in_use || !voice.paused)
            continue;
        voice.paused = false;
        if (engine.devicePaused)
            resumeDevice();
        alSourcePlay(voice.source);   // a paused source goes on from where it stopped
    }
}

int64_t snd_status(int64_t handle)
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised || !findSound(handle))
        return 3;
    reclaimEndedVoices();
    for (const Voice &voice : engine.voices) {
        if (voice.in_use && voice.sound_handle == handle) {
            ALint state = AL_STOPPED;
            alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
            return state == AL_PLAYING ? 1 : 2;
        }
    }
    return 0;
}

void snd_free(int64_t handle)
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return;
    if (handle != -1) {
        freeSound(handle);
        return;
    }
    std::vector<int64_t> all;
    for (const auto &entry : engine.sounds)
        all.push_back(entry.first);
    for (int64_t each : all)
        freeSound(each);
}

// ---- for tests -------------------------------------------------------------------------------------------------

int64_t snd_init_loopback(int64_t sampleRate)
{
    std::lock_guard<std::mutex> held(engine.lock);
    return startEngine(true, sampleRate);
}

void snd_render(float *out, int64_t frames)
{
    if (!out || frames <= 0)
        return;
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised || !engine.loopback || engine.devicePaused) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    while (frames > 0) {
        const ALCsizei piece = ALCsizei(std::min<int64_t>(frames, 1 << 20));
        alcRenderSamplesSOFT(engine.device, out, piece);
        out += int64_t(piece) * 2;
        frames -= piece;
    }
}

void snd_watchdog_step(int64_t nowMs)
{
    std::lock_guard<std::mutex> held(engine.lock);
    watchdogStep(nowMs);
}

void snd_use_manual_watchdog(bool manual)
{
    std::lock_guard<std::mutex> held(engine.lock);
    engine.manualWatchdog = manual;
}

bool snd_watchdog_running()
{
    std::lock_guard<std::mutex> held(engine.lock);
    return engine.watchdog.joinable();
}

bool snd_device_paused()
{
    std::lock_guard<std::mutex> held(engine.lock);
    return engine.initialised && engine.devicePaused;
}

int64_t snd_voices_in_use()
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return 0;
    reclaimEndedVoices();
    return std::count_if(std::begin(engine.voices), std::end(engine.voices),
                         [](const Voice &voice) { return voice.in_use; });
}

std::vector<int64_t> snd_live_handles()
{
    std::lock_guard<std::mutex> held(engine.lock);
    std::vector<int64_t> handles;
    if (!engine.initialised)
        return handles;
    for (const auto &entry : engine.sounds)
        handles.push_back(entry.first);
    return handles;
}

void snd_reset_for_tests()
{
    snd_shutdown();
    std::lock_guard<std::mutex> held(engine.lock);
    engine.ran = false;
    engine.firstResult = 0;
    engine.decoders.clear();
    engine.nextHandle = 1;
    engine.manualWatchdog = false;
    engine.noDevice = false;
    engine.playObserver = nullptr;
    engine.masterVolume = 100;
}

void snd_set_play_observer(void (*observer)(int64_t handle))
{
    std::lock_guard<std::mutex> held(engine.lock);
    engine.playObserver = observer;
}

void snd_simulate_no_device(bool none)
{
    std::lock_guard<std::mutex> held(engine.lock);
    engine.noDevice = none;
}

bool snd_inspect(int64_t handle, SndSoundInfo &info)
{
    std::lock_guard<std::mutex> held(engine.lock);
    const SoundObject *sound = engine.initialised ? findSound(handle) : nullptr;
    if (!sound)
        return false;
    info = SndSoundInfo{sound->pcm_bytes, sound->channels, sound->bits, sound->frames,
                        sound->volume, sound->pan, sound->frequency, sound->base_frequency};
    return true;
}

bool snd_device_info(SndDeviceInfo &info)
{
    std::lock_guard<std::mutex> held(engine.lock);
    if (!engine.initialised)
        return false;
    ALCint frequency = 0, refresh = 0;
    alcGetIntegerv(engine.device, ALC_FREQUENCY, 1, &frequency);
    alcGetIntegerv(engine.device, ALC_REFRESH, 1, &refresh);
    ALCint64SOFT latency = 0;
    alcGetInteger64vSOFT(engine.device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
    info.frequency = frequency;
    info.updateFrames = refresh > 0 ? frequency / refresh : 0;
    info.latencyMs = double(latency) / 1e6;
    return true;
}

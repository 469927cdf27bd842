// The game's sounds: loading by name, playing as they are or placed by distance from the player.
#include "sound/game_sound.h"

#include "runtime/sound_engine.h"
#include "sound/sound_bank.h"

#include <cmath>

float pan_step = 0;
float volume_step = 0;
float floor_base = 0;
float floor_height_step = 0;

static SoundFailure failure = nullptr;

void sound_on_failure(SoundFailure handler)
{
    failure = handler;
}

void sound_set_tuning()
{
    pan_step = 12;
    volume_step = 4;
    floor_base = 1;
    floor_height_step = 0;
}

static bool namesSound(const GameSound &s)
{
    return snd_exists(s.handle);
}

void sound_load(GameSound &s, const std::string &name, int64_t loop)
{
    s.loop = loop == 1 ? 1 : 0;
    s.handle = sound_load_packed(name);
    s.name = name;
}

void sound_play(GameSound &s)
{
    if (!namesSound(s)) {
        if (failure)
            failure(s);
        return;
    }
    snd_play(s.handle, s.loop);
}

void sound_play_at(GameSound &s, int64_t listenerX, int64_t listenerY, int64_t sourceX, int64_t sourceY)
{
    sound_place(s, float(listenerX), float(listenerY), float(sourceX), float(sourceY));
    snd_play(s.handle, s.loop);
}

// Pan follows the distance across (12 a square, full from 9 squares on); volume falls by 4 a square of distance
// across and up. Far away the volume does not simply vanish below 1: it becomes 5 minus the distance across, so a
// sound high above the player stays faintly audible while one 5 or more squares away across falls silent.
void sound_place(GameSound &s, float listenerX, float listenerY, float sourceX, float sourceY)
{
    float dx = 0, dy = 0, pan = 0, volume = 100;
    if (listenerX > sourceX) {
        dx = listenerX - sourceX;
        pan = pan - dx * pan_step;
        volume = volume - dx * volume_step;
    }
    if (listenerX < sourceX) {
        dx = sourceX - listenerX;
        pan = pan + dx * pan_step;
        volume = volume - dx * volume_step;
    }
    if (listenerY > sourceY) {
        dy = listenerY - sourceY;
        volume = volume - dy * volume_step;
    }
    if (listenerY < sourceY) {
        dy = sourceY - listenerY;
        volume = volume - dy * volume_step;
    }
    if (volume < floor_base)
        volume = floor_base - dx - dy * floor_height_step + volume_step;
    pan = std::fmin(std::fmax(pan, -100.0f), 100.0f);
    volume = std::fmin(std::fmax(volume, 0.0f), 100.0f);
    sound_set_volume(s, volume);
    sound_set_pan(s, pan);
}

void sound_set_volume(GameSound &s, float volume)
{
    if (namesSound(s))
        snd_set_volume(s.handle, double(volume));
}

void sound_set_pan(GameSound &s, float pan)
{
    if (namesSound(s))
        snd_set_pan(s.handle, int64_t(std::nearbyint(pan)));   // the default rounding: halves to even
}

void sound_set_frequency(GameSound &s, int64_t hz)
{
    if (namesSound(s))
        snd_set_frequency(s.handle, hz);
}

int64_t sound_is_playing(const GameSound &s)
{
    return snd_status(s.handle) == 1 ? 1 : 0;
}

void sound_stop(GameSound &s)
{
    snd_stop(s.handle);
}

void sound_free(GameSound &s)
{
    if (sound_is_playing(s))
        sound_stop(s);
    snd_free(s.handle);
    s = GameSound{};
}

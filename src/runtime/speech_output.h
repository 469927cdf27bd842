// runtime/speech_output.h — speech for players who run no screen reader. The game's lines go to the speech label,
// which a running screen reader announces; when none is running, the same line is spoken through
// speech-dispatcher instead, so that no line is ever spoken twice. Main thread only.
#pragma once

#include <string>

void speech_output_init();                        // from now on lines may go to speech-dispatcher
void speech_output_say(const std::string &text);  // speaks the line unless a screen reader does; empty: nothing
void speech_output_shutdown();

// brix/speech_history.h — the speech history as a menu: every line said so far, oldest first (F5 in the game).
#pragma once

void showSpeechHistory();

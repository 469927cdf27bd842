// Start-up brings the services up in a fixed order, gives the game state its start values, opens the main window
// with its speech label and hands over to the main menu. endProgram is the one way out.
#include "brix/startup.h"

#include "brix/main_menu.h"
#include "brix/settings.h"
#include "key/key_once.h"
#include "runtime/keyboard.h"
#include "brix/speech.h"
#include "brix/update_check.h"
#include "progtools/runtime_error.h"
#include "runtime/clock.h"
#include "runtime/error_hook.h"
#include "runtime/files.h"
#include "runtime/pack.h"
#include "runtime/preferences.h"
#include "runtime/sound_engine.h"
#include "runtime/speech_output.h"
#include "runtime/window.h"
#include "sound/game_sound.h"
#include "sound/sound_bank.h"
#include "structs/game_state.h"
#include "structs/weapons.h"
#include "web/run_report.h"

#include <cstdio>
#include <cstdlib>

// Where the settings file lives: the user's configuration folder + "/CRV".
static std::string configFolderPath()
{
    return userConfigFolder() + "/CRV";
}

static std::string buildWindowTitle()
{
    return "Corvanta " + version + "." + std::to_string(titleNumber1) + ", " + std::to_string(titleNumber2);
}

// A sound that must be played cannot be: the sound data is missing or damaged, or there is no sound device to
// play on. The player is told which sound, and the program ends with a failure status. When the sound device
// could not be opened, the player first learns that, so that they look at their sound set-up and do not
// reinstall the game for nothing.
void soundCannotPlay(const GameSound &s)
{
    if (snd_init() == 0)   // later calls repeat the first call's result
        messageBox("Error",
                   "No sound device could be opened, so the game cannot play its sounds. Check that a sound server "
                   "(PipeWire or PulseAudio) is running and that no other program holds the sound device.",
                   MB_OK_ONLY | MB_ERROR_ICON);
    messageBox("Error", s.name + " is an invalid sound.", MB_OK_ONLY | MB_ERROR_ICON);
    exitCode = 1;
    endProgram();
}

int corvantaMain(int, char **, StartupHook beforeMainMenu)
{
    // 1. runtime services: the clock starts counting, the sound device's settings are put in the environment
    // (while the program has no other thread yet), the desktop comes up.
    clockMs();
    snd_prepare();
    if (!window_init()) {
        exitCode = 1;
        std::exit(int(exitCode));
    }
    speech_output_init();
    // 2. what a processor fault shows
    installRuntimeErrorHandler();
    // 3. sound tuning values and the pack codec
    sound_set_tuning();
    sound_on_failure(soundCannotPlay);
    pack_register_codec();
    // 4. the key latches; 5. the weapon list with its empty slot 0
    createKeyLatchTable();
    clearWeapons();
    // 6. report the run (before any window exists)
    reportRun("CRV", "");
    // 7. the sound engine (its failure is not reported here: the first sound played says so); 8. the sound data
    snd_register_ogg_decoder();
    snd_init();
    sound_open_data("sounds.dat");
    // 9. where the settings live
    configDir = configFolderPath();
    // 10. start values, the speech history, the step and pain lists
    gameStateStart();
    speechHistory.clear();
    // 11. the keyboard
    initKeyboard();
    // 12. the configuration folders; a failure is not reported (the settings then cannot be saved)
    if (!folderExists(userConfigFolder()))
        createFolderWithParents(userConfigFolder());   // XDG_CONFIG_HOME may name a folder several levels down
    if (!folderExists(configDir))
        createFolder(configDir);
    // 13.-15. the main window and its speech label, which has the focus
    windowTitle = buildWindowTitle();
    openMainWindow(0, 480, 640, 400, 400, windowTitle);
    addSpeechLabel(0, 0, 30, 200, 20);
    focusGadget(0);
    // 16. a newer version?
    checkForUpdate(1);
    // 17. the rendering area; 18. the keyboard mode; 19. the settings
    openRenderArea(0, 0, 0, 160, 160);
    setKeyboardMode(2);
    loadSettings();
    if (beforeMainMenu)
        beforeMainMenu();
    // 20. the main menu; 21. the end
    mainMenu();
    endProgram();
}

void endProgram()
{
    waitForFaultReport();   // a fault reported on another thread ends the program, with its status
    preferences_wait();   // a save on its way to the disk is finished, never cut off
    speech_output_shutdown();
    shutdownKeyboard();
    snd_shutdown();
    pack_close(PACK_ANY);
    window_shutdown();
    std::fflush(nullptr);
    removeErrorHook();   // last: a fault while the services close is still reported
    std::exit(int(exitCode));
}

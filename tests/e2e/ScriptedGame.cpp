// The game under a script, for the end-to-end tests: the real start object
// and game object over the built sample content, with a fixed frame step (a
// fake clock; --frame-ms makes it slow and uneven) and scripted input
// through the window's synthetic events.
// Every frame is updated and rendered, but only the frames that may be read
// back (by a step or by the game) reach the back buffer's pixels.
//
//   --exit-at N        fire the command "exit" through the configuration in frame N
//   --close-at N       close the window (its close box) before frame N
//   --ready FILE       write FILE once the first frame has run: the window's
//                      title and video mode, the GUI space, the number of GUI
//                      sounds, the texture budget setting and the real time
//                      from the program's start to the end of that frame
//                      ("startup_us"), a line each
//   --restored FILE    on a restore request from another copy: write FILE and exit
//   --deadline-ms N    fire "exit" after N real milliseconds (a safety net)
//   --profile NAME     make the player profile NAME the active one before the
//                      first frame, through the game's own profile list:
//                      created (and the list saved) as the profile dialog
//                      does, or chosen when the list already holds it
//   --input N:type:TEXT from frame N, type TEXT the way the system delivers it:
//                      per character a key-down and the typed character in one
//                      frame, the key-up in the next (letters, blank, '`', '~')
//   --input N:key:NAME  from frame N, a key-down in one frame and its key-up in
//                      the next, without a typed character (NAME: enter, escape)
//   (--input may be given many times; steps sharing frames are an error)
//   --menu-scene PATH  the main menu plays this scene file instead of its own
//                      (the start-up benchmark's bare menu)
//   --menu FILE        once the logos are over and the main menu has had 90
//                      frames to fade in: write FILE (the screen handlers in
//                      update order, "handler NAME" a line, and the frame
//                      the menu was reached in), save the frame drawn as
//                      FILE + ".ppm" (half size) and end the game
//   --steps FILE       play the steps of FILE from the first frame on, one a
//                      line ('#' starts a comment), then end the game:
//                        click X Y / rclick X Y   move the pointer to a GUI
//                                       point (GUI units, y up from the bottom
//                                       edge), then press and release a mouse
//                                       button there; three frames
//                        tap X Y        move the pointer there and press the
//                                       left button in the same frame, release
//                                       it in the next; two frames
//                        flick X Y DX DY  move the pointer there, press
//                                       and release the left button and move
//                                       on by DX DY (GUI units), all before
//                                       one frame; two frames
//                        clicks X Y X2 Y2  click at X Y and at X2 Y2, all
//                                       before one frame; four frames
//                        move X Y       move the pointer there; one frame
//                        press X Y / release X Y  move the pointer there,
//                                       then press (or release) the left
//                                       mouse button there, so that moves
//                                       between them drag; two frames
//                        escape X Y     with the left button held (after a
//                                       press), press Escape, move the
//                                       pointer to X Y and release the
//                                       button there, all before one frame
//                                       (a hand quicker than the game);
//                                       Escape comes up in the next; two
//                                       frames
//                        key NAME       press and release a key (enter,
//                                       escape, space, tab, f1..f12, a..z,
//                                       0..9); two frames
//                        type TEXT      type TEXT as --input does; a
//                                       character without a key there
//                                       (capitals, accented letters: any
//                                       UTF-8) comes as a typed character
//                                       alone, as an input method gives it
//                        wait N         let N frames pass
//                        until VAR VALUE [N]  let frames pass until the
//                                       variable holds VALUE ('' for the
//                                       empty value; at most N frames, 3600
//                                       by default)
//                        set VAR VALUE  set a scene variable (the rest of the
//                                       line is the value; none: empty)
//                        expect VAR VALUE     compare a scene variable
//                        taken N        compare how many receivers took the
//                                       last click that has ended with N
//                                       (0: it reached nothing); the
//                                       transcript names them
//                        screenshot NAME      save the frame drawn last as
//                                       NAME.ppm (half size) in the --shots
//                                       folder
//                        colour X Y RRGGBB [T]  compare the colour of
//                                       the frame drawn last at GUI point
//                                       X Y with RRGGBB (hex; each channel
//                                       within T, 0 to 255, 24 by default:
//                                       a smaller T tells apart shades that
//                                       differ little, as a lit button
//                                       under a dimmed backdrop)
//                        keep NAME      keep the frame drawn last under
//                                       NAME, for "same" to compare later
//                                       frames with (kept for this run: a
//                                       restart forgets it)
//                        same NAME X Y W H [T [N]]  compare the region of
//                                       the frame drawn last whose lower
//                                       left corner is GUI point X Y and
//                                       whose size is W x H GUI units with
//                                       the same region of the frame kept
//                                       as NAME, pixel by pixel: each
//                                       channel within T (0 to 255, 24 by
//                                       default), and at most N pixels
//                                       (0 by default) beyond it, the
//                                       margin of a glow that pulses
//                        file PATH      whether PATH exists below the
//                                       per-user folder ('/' between
//                                       folders; '*' in a name stands for
//                                       any characters, as in a profile's
//                                       folder with its random digits)
//                        windowed       leave full screen for a window of
//                                       the game's own 1366 x 768 mode, fitted
//                                       into the desktop: a 16:9 picture
//                        errors N       compare the count of error lines the
//                                       log holds (those of the runs before a
//                                       restart included) with N; a mismatch
//                                       lists them
//                        focus lost / focus gained  the window loses
//                                       or regains the keyboard focus, as
//                                       when the player switches to another
//                                       window and back (a minimised window
//                                       is restored first); one frame
//                        exit           end the game now
//                        restart        end the game, then start the
//                                       program again over the same per-user
//                                       folder; the steps go on after this
//                                       line and the transcript is kept
//                      Variables are those of the active profile's current
//                      play mode when it has them, else the game's own
//                      ("game:" before a name picks the game's own).
//                      Every click (click, rclick, tap, press to release) is
//                      watched: one taken by more than one receiver (a
//                      button, a scene's layer, a scene's wrong click, ...)
//                      is a failed step of its own in the transcript.
//                      The buttons are pressed and let go by a hand that
//                      the system's state of the buttons follows (the state
//                      the game asks for when its window comes back), held
//                      while the focus goes and comes. The window gets a
//                      button's press or release as a real one would: not
//                      while it is minimised (a full-screen game away: the
//                      hand is over another window), a release of a press
//                      it saw even while another window has the focus, and
//                      none that its stream already holds (after a release
//                      it did not see, the next press is swallowed and only
//                      that press's release comes).
//   --frame-ms MIN MAX each frame advances the fake clock by a whole number
//                      of milliseconds from MIN to MAX, drawn from a sequence
//                      of fixed seed (every run plays the same frames), in
//                      place of the fixed step of 1/60 s: frames as slow and
//                      uneven as a loaded machine's. The steps keep their
//                      timing in the hand's time, where a frame of theirs
//                      (a click's three, "wait N") is 1/60 s: each frame of
//                      the game takes every event the hand made while it
//                      ran, so that a press and its release, or two clicks,
//                      may come within one frame (the game takes a button's
//                      transitions one a frame, and the click watch follows
//                      it), and timers, fades and sounds step by the whole
//                      frame. A step that reads (until, expect, taken,
//                      colour, screenshot, keep, same, file, errors) waits
//                      for a frame that has taken the hand's events whole.
//   --desktop WxH      the display reports a desktop of W x H pixels in
//                      place of its own (the headless one is always
//                      1024 x 768); with "v_fullscreen 0" in the
//                      configuration file the game then plays in a window
//                      of its own size on a desktop larger than it
//   --transcript FILE  write one line per step that reports something
//                      (until, expect, screenshot, file) and its result, and
//                      a last line with the count of failures; between them,
//                      indented, what the game did meanwhile: each message it
//                      logged after its start-up ("  log: ", "  warning: ",
//                      "  error: "; the log is its own account of the places,
//                      screens, subscreens and dialogs it opened and closed)
//                      and each file it wrote or removed below the per-user
//                      folder ("  file written: ", "  file removed: "; runs of
//                      five or more digits in a path read "*")
//   --shots FOLDER     where "screenshot" saves its frames
//   --resume-step N    (given by "restart") start at step N of the --steps
//                      file, appending to the transcript
//   --log-errors N     (given by "restart") error lines logged before
//   --failures N       (given by "restart") failures counted before
#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/render/Camera.h"
#include "engine/window/Window_WinOS.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/images/WindowCapture.h"
#include "game/shell/Game.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/ShellHandlers.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "game/shell/GameLoader.h"
#include "game/shell/GameLogicHandlers.h"
#include "game/location/GameLogic.h"
#include "game/minigames/mahjong/ExtrasMahjong.h"
#include "game_framework/ProfileManagerBase.h"
#include "game/shell/GameProfile.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "particles/library/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/os/Os.h"
#include "platform/os/ShellOpen.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"
#include "tests/e2e/ClickWatch.h"
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One synthetic keyboard event, pushed into the system queue in its frame.
struct KeyStep {
    uint8_t keyCode = 0; // PC scan code
    bool down = false;
    std::string text; // typed character with the key-down, if any
};

// One step of a --steps file.
struct Step {
    std::string verb;
    std::vector<std::string> words; // after the verb
    std::string rest;               // the line after the verb's first word
    int line = 0;
};

struct Script {
    long exitAt = 0;
    long closeAt = 0;
    std::string readyFile;
    std::string restoredFile;
    long deadlineMs = 20000;
    std::string menuFile;
    std::string profile;
    std::map<long, KeyStep> steps; // by frame
    std::vector<Step> program;     // --steps
    std::string transcriptFile;
    std::string shotsFolder = ".";
    std::size_t resumeStep = 0; // the step a restarted run begins with
    int failures = 0;           // failures of the runs before a restart
    int logErrors = 0;          // error lines logged by the runs before a restart
    bool restartRequested = false;
    int desktopWidth = 0; // --desktop; 0: the display's own
    int desktopHeight = 0;
    int frameMinMs = 0; // --frame-ms; 0: the fixed step
    int frameMaxMs = 0;
};

// PC scan code of a character typed on a US layout, 0 when it has no key.
uint8_t ScanCodeOf(char c)
{
    static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        if (const char* at = std::strchr(rows[r], c); at != nullptr && c != '\0')
            return static_cast<uint8_t>(rowStart[r] + (at - rows[r]));
    if (c == ' ')
        return 0x39;
    if (c == '`' || c == '~')
        return 0x29;
    return 0;
}

// TEXT (UTF-8) cut into its characters, each with the scan code of its key
// (0 for one without a key, typed alone); empty when TEXT is no valid UTF-8
// or holds a control character.
std::vector<std::pair<uint8_t, std::string>> TypedCharacters(const std::string& text)
{
    std::vector<std::pair<uint8_t, std::string>> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                                                 : lead >= 0xE0 && lead < 0xF0   ? 3
                                                 : lead >= 0xF0 && lead < 0xF5   ? 4
                                                                                 : 0;
        if (length == 0 || i + length > text.size() || (length == 1 && (lead < 0x20 || lead == 0x7F)))
            return {};
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return {};
        out.emplace_back(length == 1 ? ScanCodeOf(text[i]) : 0, text.substr(i, length));
        i += length;
    }
    return out;
}

// PC scan code of a key name of the steps, 0 when unknown.
uint8_t KeyCodeOf(const std::string& name)
{
    // clang-format off
    static const std::map<std::string, uint8_t> named {
        {"enter", 0x1C}, {"escape", 0x01}, {"space", 0x39}, {"tab", 0x0F}, {"lshift", 0x2A},
        {"lctrl", 0x1D}, {"f11", 0x57}, {"f12", 0x58}};
    // clang-format on
    if (auto found = named.find(name); found != named.end())
        return found->second;
    if (name.size() >= 2 && name[0] == 'f') {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 10)
            return uint8_t(0x3B + number - 1);
    }
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
        return uint8_t(0x02 + (name[0] - '1'));
    if (name == "0")
        return 0x0B;
    if (name.size() == 1)
        return ScanCodeOf(name[0]);
    return 0;
}

// Reads a --steps file; false (with a message on standard error) on a line
// it does not understand.
bool LoadSteps(Script& into, const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read steps file %s\n", path.c_str());
        return false;
    }
    // clang-format off
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> arity {
        {"click", {2, 2}}, {"rclick", {2, 2}}, {"tap", {2, 2}}, {"flick", {4, 4}}, {"clicks", {4, 4}}, {"move", {2, 2}}, {"press", {2, 2}}, {"release", {2, 2}}, {"wheel", {3, 3}}, {"escape", {2, 2}}, {"key", {1, 1}}, {"type", {1, 99}},
        {"wait", {1, 1}}, {"until", {2, 3}}, {"set", {1, 99}}, {"expect", {1, 99}}, {"screenshot", {1, 1}},
        {"file", {1, 1}}, {"focus", {1, 1}}, {"exit", {0, 0}}, {"restart", {0, 0}}, {"windowed", {0, 0}},
        {"errors", {1, 1}}, {"colour", {3, 4}}, {"taken", {1, 1}}, {"keep", {1, 1}}, {"same", {5, 7}}};
    // clang-format on
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        Step step;
        step.line = number;
        if (!(words >> step.verb))
            continue;
        for (std::string word; words >> word;)
            step.words.push_back(word);
        auto known = arity.find(step.verb);
        bool good = known != arity.end() && step.words.size() >= known->second.first &&
                    step.words.size() <= known->second.second;
        if (good && step.verb == "key")
            good = KeyCodeOf(step.words[0]) != 0;
        if (good && step.verb == "colour") {
            good = step.words[2].size() == 6 &&
                   step.words[2].find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
            if (step.words.size() > 3) {
                const std::string& tolerance = step.words[3];
                good = good && !tolerance.empty() && tolerance.size() <= 3 &&
                       tolerance.find_first_not_of("0123456789") == std::string::npos &&
                       std::atoi(tolerance.c_str()) <= 255;
            }
        }
        if (good && step.verb == "same") {
            // Four numbers (the size positive), then a tolerance of 0 to
            // 255 and a count of pixels.
            for (std::size_t i = 1; i < step.words.size() && good; ++i) {
                const std::string& word = step.words[i];
                const std::size_t sign = i <= 2 && word.rfind('-', 0) == 0 ? 1 : 0;
                good = word.size() > sign && word.size() <= 9 &&
                       word.find_first_not_of("0123456789", sign) == std::string::npos;
            }
            good = good && std::atoi(step.words[3].c_str()) > 0 && std::atoi(step.words[4].c_str()) > 0;
            if (good && step.words.size() > 5)
                good = std::atoi(step.words[5].c_str()) <= 255;
        }
        if (good && step.verb == "taken")
            good = !step.words[0].empty() && step.words[0].find_first_not_of("0123456789") == std::string::npos;
        if (good && step.verb == "wheel") {
            const std::string& notches = step.words[2];
            const std::size_t digits = notches.rfind('-', 0) == 0 ? 1 : 0;
            good = notches.size() > digits && notches.find_first_not_of("0123456789", digits) == std::string::npos;
        }
        if (good && step.verb == "focus")
            good = step.words[0] == "lost" || step.words[0] == "gained";
        if (good && step.verb == "type")
            good = !TypedCharacters(line.substr(line.find("type") + 5)).empty();
        if (!good) {
            std::fprintf(stderr, "%s:%d: bad step: %s\n", path.c_str(), number, line.c_str());
            return false;
        }
        // The value of set and expect: the rest of the line after the name.
        if (!step.words.empty()) {
            const std::size_t name = line.find(step.words[0], line.find(step.verb) + step.verb.size());
            std::string rest = line.substr(name + step.words[0].size());
            rest.erase(0, rest.find_first_not_of(" \t"));
            rest.erase(rest.find_last_not_of(" \t\r") + 1);
            step.rest = rest;
        }
        into.program.push_back(step);
    }
    return true;
}

// Parses "N:type:TEXT" or "N:key:NAME" into frame steps; false on a bad or
// overlapping step.
bool AddInput(Script& into, const std::string& stepText)
{
    const std::size_t first = stepText.find(':');
    const std::size_t second = first == std::string::npos ? first : stepText.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    long frame = std::atol(stepText.substr(0, first).c_str());
    const std::string kind = stepText.substr(first + 1, second - first - 1);
    const std::string argument = stepText.substr(second + 1);
    if (frame <= 0 || argument.empty())
        return false;
    std::vector<std::pair<uint8_t, std::string>> keys;
    if (kind == "type") {
        for (char c : argument) {
            uint8_t code = ScanCodeOf(c);
            if (code == 0)
                return false;
            keys.emplace_back(code, std::string(1, c));
        }
    } else if (kind == "key") {
        if (argument != "enter" && argument != "escape")
            return false;
        keys.emplace_back(KeyCodeOf(argument), std::string());
    } else {
        return false;
    }
    for (const auto& [code, text] : keys) {
        if (into.steps.count(frame) != 0 || into.steps.count(frame + 1) != 0)
            return false;
        into.steps[frame] = KeyStep{code, true, text};
        into.steps[frame + 1] = KeyStep{code, false, std::string()};
        frame += 2;
    }
    return true;
}

Script script;
// When the program started, for the start-up time of the ready file.
const std::chrono::steady_clock::time_point programStart = std::chrono::steady_clock::now();
uint64_t fakeMicros = 0;
constexpr uint64_t kFrameStepMicros = 16667;
// The steps' own unit of time: the hand's timing is written in frames of
// the fixed step, whatever the game's frames take.
constexpr uint64_t kHandTickMicros = kFrameStepMicros;

// The fake clock's advance for each frame: the fixed step, or with
// --frame-ms a whole number of milliseconds from MIN to MAX, drawn from a
// sequence of fixed seed, so that every run plays the same frames.
class FrameSteps {
public:
    uint64_t Next()
    {
        if (script.frameMinMs <= 0)
            return kFrameStepMicros;
        // xorshift64*: the same numbers with every compiler and library.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t random = state * 0x2545F4914F6CDD1DULL;
        const uint64_t span = uint64_t(script.frameMaxMs - script.frameMinMs) + 1;
        return (uint64_t(script.frameMinMs) + random % span) * 1000;
    }

private:
    uint64_t state = 0x9E3779B97F4A7C15ULL;
};

// The player's hand on the mouse, and what the window's stream of events
// makes of it. The system's state of the buttons follows the hand: a button
// the steps press stays held until they let go of it, whichever window has
// the focus meanwhile. The window's stream takes a transition where a real
// window does: while the window is not minimised, a press on it and the
// release of a press it saw reach it, the latter even while another window
// has the focus (the window that saw the press keeps the pointer until the
// release); while it is minimised (a full-screen game away), the hand is
// over another window and nothing reaches it. The stream, like
// the system's, takes no transition that changes nothing for it: after a
// release it did not see, it still holds the button down, swallows its next
// press and brings only that press's release.
struct Hand {
    uint32_t held = 0;   // buttons the hand holds
    uint32_t stream = 0; // buttons the window's stream holds down
};
Hand hand;

platform::window::ButtonStates HandButtonStates()
{
    return platform::window::ButtonStates{hand.stream, hand.held};
}

// The hand presses or lets go of `button` at window point x y at `micros`
// on the fake clock; the window gets the event when a real one would (true
// then).
bool MoveButton(int button, bool down, int x, int y, uint32_t id, uint64_t micros)
{
    const uint32_t bit = 1u << button;
    hand.held = down ? hand.held | bit : hand.held & ~bit;
    const bool away = VelkorEngine::Window::instance != nullptr && VelkorEngine::Window::instance->minimised;
    if (away || ((hand.stream & bit) != 0) == down)
        return false;
    hand.stream ^= bit;
    platform::window::PushMouseButton(button, down, x, y, id, micros);
    return true;
}

// The frame drawn last, at half size, as a binary PPM. The picture read
// back and the one written keep their memory from one saved frame to the
// next: a scenario saves many frames of one size, and fresh buffers
// of a few megabytes each cost the process new pages every time.
bool SaveFrame(const std::string& path)
{
    auto* render = dynamic_cast<VelkorEngine::RenderSystem_D3D8*>(VelkorEngine::RenderSystem::instance);
    static VelkorEngine::WindowBitmap bitmap;
    static std::vector<char> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (render == nullptr || !render->CaptureFrameBitmap(bitmap, width, height) || bitmap.width < 2 ||
        bitmap.height < 2)
        return false;
    const uint32_t w = bitmap.width / 2;
    const uint32_t h = bitmap.height / 2;
    pixels.resize(std::size_t(w) * h * 3);
    char* to = pixels.data();
    for (uint32_t y = 0; y < h; ++y) {
        // Rows come bottom first; the picture is written top first.
        const uint8_t* upper = bitmap.bgrx.data() + std::size_t(bitmap.height - 1 - 2 * y) * bitmap.width * 4;
        const uint8_t* lower = bitmap.bgrx.data() + std::size_t(bitmap.height - 2 - 2 * y) * bitmap.width * 4;
        for (uint32_t x = 0; x < w; ++x, upper += 8, lower += 8)
            for (int c = 2; c >= 0; --c)
                *to++ = char(uint8_t((upper[c] + upper[4 + c] + lower[c] + lower[4 + c] + 2) / 4));
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n"
        << w << " " << h << "\n255\n";
    out.write(pixels.data(), std::streamsize(pixels.size()));
    return bool(out);
}

// A frame kept by "keep": the picture as read back and the window's size.
struct KeptFrame {
    VelkorEngine::WindowBitmap bitmap;
    uint32_t width = 0;
    uint32_t height = 0;
};

bool CaptureFrame(KeptFrame& into)
{
    auto* render = dynamic_cast<VelkorEngine::RenderSystem_D3D8*>(VelkorEngine::RenderSystem::instance);
    return render != nullptr && render->CaptureFrameBitmap(into.bitmap, into.width, into.height) &&
           into.width > 0 && into.height > 0 && into.bitmap.width > 0 && into.bitmap.height > 0 &&
           into.bitmap.bgrx.size() >= std::size_t(into.bitmap.width) * into.bitmap.height * 4;
}

// The colour of a kept frame at window point (x, y), top-left origin; false
// outside it.
bool KeptPixel(const KeptFrame& frame, int x, int y, uint8_t rgb[3])
{
    if (x < 0 || y < 0 || uint32_t(x) >= frame.width || uint32_t(y) >= frame.height)
        return false;
    const uint32_t bx = uint32_t(uint64_t(x) * frame.bitmap.width / frame.width);
    const uint32_t by = uint32_t(uint64_t(y) * frame.bitmap.height / frame.height);
    // Rows come bottom first.
    const std::size_t at = (std::size_t(frame.bitmap.height - 1 - by) * frame.bitmap.width + bx) * 4;
    rgb[0] = frame.bitmap.bgrx[at + 2];
    rgb[1] = frame.bitmap.bgrx[at + 1];
    rgb[2] = frame.bitmap.bgrx[at];
    return true;
}

class RestoreWatch final : public platform::window::EventListener {
public:
    void OnEvent(const platform::window::Event& event) override
    {
        if (event.type == platform::window::EventType::RestoreRequest)
            seen = true;
    }
    bool seen = false;
};

// What the game did, for the transcript: the messages it logged and the
// files it wrote below the per-user folder since the last look.
class GameWatch {
public:
    // Starts reading the log from its present end: what the start-up logs
    // (devices, paths, capabilities) differs between machines.
    void Start(const std::string& logOsPath)
    {
        logPath = logOsPath;
        std::error_code error;
        logOffset = std::filesystem::file_size(logPath, error);
        if (error)
            logOffset = 0;
        started = true;
    }

    std::vector<std::string> Collect(const std::filesystem::path& userFolder)
    {
        std::vector<std::string> lines;
        if (!started)
            return lines;
        ReadLog(lines);
        const uint64_t generation = VelkorEngine::DiskWriteGeneration();
        if (generation != seenGeneration) {
            seenGeneration = generation;
            ScanFiles(userFolder, lines);
        }
        return lines;
    }

private:
    static std::string Normalised(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t end = i;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            if (end - i >= 5) {
                out += '*';
                i = end;
            } else if (end > i) {
                out.append(text, i, end - i);
                i = end;
            } else {
                out += text[i++];
            }
        }
        return out;
    }

    // Each run has a home folder of its own: a path below it (the extras'
    // copies in the Documents folder) is written from "~" on.
    static std::string HomeShortened(std::string text)
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0' || std::string(home) == "/")
            return text;
        const std::string prefix(home);
        for (std::size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) {
            text.replace(at, prefix.size(), "~");
            ++at;
        }
        return text;
    }

    static std::string Unescaped(const std::string& html)
    {
        static const std::pair<const char*, char> entities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}};
        std::string out;
        for (std::size_t i = 0; i < html.size();) {
            bool matched = false;
            for (const auto& [name, c] : entities) {
                const std::size_t length = std::strlen(name);
                if (html.compare(i, length, name) == 0) {
                    out += c;
                    i += length;
                    matched = true;
                    break;
                }
            }
            if (!matched)
                out += html[i++];
        }
        return out;
    }

    // The log is HTML: a message's lines end in "<BR>", and a warning or an
    // error stands in a coloured FONT element.
    void ReadLog(std::vector<std::string>& lines)
    {
        // Most frames log nothing: the file's size tells so without opening it.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(logPath, error);
        if (error || size <= logOffset)
            return;
        std::ifstream log(logPath, std::ios::binary);
        if (!log)
            return;
        log.seekg(std::streamoff(logOffset));
        std::string added;
        char block[16384];
        while (log.read(block, sizeof block) || log.gcount() > 0)
            added.append(block, std::size_t(log.gcount()));
        logOffset += added.size();
        pending += added;
        std::size_t at = 0;
        for (std::size_t br; (br = pending.find("<BR>", at)) != std::string::npos; at = br + 4) {
            std::string text;
            const std::string segment = pending.substr(at, br - at);
            for (std::size_t i = 0; i < segment.size();) {
                if (segment[i] != '<') {
                    text += segment[i++];
                    continue;
                }
                const std::size_t close = segment.find('>', i);
                const std::string tag = segment.substr(i, close == std::string::npos ? std::string::npos : close - i + 1);
                if (tag.rfind("<FONT", 0) == 0)
                    colour = tag.find("#FF0000") != std::string::npos   ? "error"
                             : tag.find("#7F7F7F") != std::string::npos ? "warning"
                                                                        : "log";
                else if (tag == "</FONT>")
                    colour = "log";
                i = close == std::string::npos ? segment.size() : close + 1;
            }
            text = Unescaped(text);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
                text.pop_back();
            const std::size_t first = text.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            // Load times differ from run to run.
            if (text.find(" time: ") != std::string::npos || text.find(" times: ") != std::string::npos)
                continue;
            lines.push_back("  " + colour + ": " + Normalised(HomeShortened(text.substr(first))));
        }
        pending.erase(0, at);
    }

    void ScanFiles(const std::filesystem::path& userFolder, std::vector<std::string>& lines)
    {
        std::map<std::string, std::size_t> now;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(userFolder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (!it->is_regular_file(error))
                continue;
            const std::string name = it->path().filename().string();
            const std::string extension = it->path().extension().string();
            if (extension == ".html" || extension == ".lock" || VelkorEngine::IsTemporaryWriteName(name))
                continue;
            const std::string bytes = testsupport::TempFolder::ReadFile(it->path().string());
            now[Normalised(std::filesystem::relative(it->path(), userFolder).generic_string())] =
                std::hash<std::string>()(bytes);
        }
        for (const auto& [path, hash] : now)
            if (auto was = files.find(path); was == files.end() || was->second != hash)
                lines.push_back("  file written: " + path);
        for (const auto& [path, hash] : files)
            if (now.find(path) == now.end())
                lines.push_back("  file removed: " + path);
        files = std::move(now);
    }

    bool started = false;
    std::string logPath;
    std::uintmax_t logOffset = 0;
    std::string pending;
    std::string colour = "log";
    uint64_t seenGeneration = ~uint64_t(0);
    std::map<std::string, std::size_t> files;
};

class ScriptedGame : public TheGame::Game {
public:
    using Game::Game;
    ~ScriptedGame() override { platform::window::RemoveEventListener(&watch); }

    void Frame() override
    {
        if (frame == 0) {
            if (!script.profile.empty() && profileManager != nullptr) {
                // The game's own list: a run after a restart finds the
                // profile the first run made.
                GameFramework::ProfileManagerBase* profiles = profileManager.get();
                const std::wstring name = VelkorEngine::Utf8ToWide(script.profile);
                GameFramework::ProfileBase* profile = profiles->FindProfile(name);
                if (profile == nullptr && (profile = profiles->AddProfile(name)) != nullptr)
                    profiles->SaveProfilesFile();
                if (profile != nullptr)
                    profiles->SetActiveProfile(profile);
            }
            platform::window::AddEventListener(&watch);
            started = std::chrono::steady_clock::now();
        }
        ++frame;
        fakeMicros += nextStepMicros;
        nextStepMicros = frameSteps.Next();
        if (script.closeAt == frame) {
            auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
            platform::window::PushWindowEvent(platform::window::EventType::Close, window->GetNativeWindow()->Id());
        }
        if (auto step = script.steps.find(frame); step != script.steps.end()) {
            auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
            const uint32_t id = window->GetNativeWindow()->Id();
            platform::window::PushKey(step->second.keyCode, step->second.down, id);
            if (!step->second.text.empty())
                platform::window::PushText(step->second.text, id);
        }
        PlayHand();
        // "exit" is fired inside the frame, as the console executes it.
        auto elapsed = std::chrono::steady_clock::now() - started;
        const bool late = elapsed > std::chrono::milliseconds(script.deadlineMs);
        if (late && !deadlineLogged) {
            // Said in the log so that a test can tell a script that never
            // ended the game from one that did.
            VelkorEngine::LogWarningW(L"Scripted run: deadline reached");
            deadlineLogged = true;
        }
        if (script.exitAt == frame || restored || late)
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        // Reading a frame back costs a copy of the whole picture and waits
        // for the rasteriser, so only a frame that may be saved is kept; and
        // only kept frames (these, and those the game itself captures) are
        // rasterised: the others run the whole render path, but their pixels
        // would never be seen.
        const bool keep = FrameMayBeSaved();
        if (keep != keepingFrame && VelkorEngine::RenderSystem::instance) {
            VelkorEngine::RenderSystem::instance->KeepPresentedFrames(keep);
            keepingFrame = keep;
        }
        if (auto* render = dynamic_cast<VelkorEngine::RenderSystem_D3D8*>(VelkorEngine::RenderSystem::instance))
            render->DrawOnlyKeptFrames(true);
        if (frame == 1 && VelkorEngine::MessageManager::instance)
            gameWatch.Start(VelkorEngine::ToOsPath(VelkorEngine::MessageManager::instance->GetPath()));
        Game::Frame();
        if (transitions.empty())
            handActed = false;
        if (!script.transcriptFile.empty())
            for (const std::string& line : gameWatch.Collect(VelkorEngine::ToOsPath(GetUserFolder())))
                Say(line);
        clicks.AfterFrame(frame, clickFailures);
        ReportClickFailures();
        if (waiting)
            CheckUntil();
        if (frame == 1 && !script.readyFile.empty()) {
            // What the game set up, one "name value" line each.
            VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
            std::ofstream ready(script.readyFile);
            ready << "title " << VelkorEngine::WideToUtf8(VelkorEngine::Window::instance->title) << "\n";
            ready << "mode " << VelkorEngine::Window::instance->modeWidth << "x"
                  << VelkorEngine::Window::instance->modeHeight << "\n";
            ready << "gui " << gui->GetCamera()->width2D << "x" << gui->GetCamera()->height2D << "\n";
            ready << "gui_sounds " << gui->GetSoundManager()->sounds.size() << "\n";
            ready << "startup_us "
                  << std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                           programStart)
                         .count()
                  << "\n";
            ready << "textures_cache " << VelkorEngine::Config::instance->GetValueText("d_set_textures_cache")
                  << "\n";
        }
        if (!script.menuFile.empty() && logosHandler != nullptr && menuFrame < 0 &&
            logosHandler->state == TheGame::GameHandlerLogos::Done && !variables->GetVariable("_activate_main_menu").empty())
            menuFrame = frame;
        if (menuFrame >= 0 && frame == menuFrame + 90) {
            std::ofstream menu(script.menuFile);
            for (const auto& handler : handlers)
                menu << "handler " << handler->GetName() << "\n";
            menu << "menu_frame " << menuFrame << "\n";
            menu << "frame_saved " << (SaveFrame(script.menuFile + ".ppm") ? 1 : 0) << "\n";
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        }
        if (watch.seen && !script.restoredFile.empty()) {
            std::ofstream(script.restoredFile) << "restored\n";
            watch.seen = false;
            restored = true;
        }
    }

    // The scene variables a step names: "game:" + name for the game's own,
    // else those of the active profile's current play mode when it has
    // them, else the game's own.
    SceneTools::SceneVariableManager* VariablesFor(std::string& name)
    {
        if (name.rfind("game:", 0) == 0) {
            name.erase(0, 5);
            return variables.get();
        }
        GameFramework::ProfileBase* active = profileManager ? profileManager->GetActiveProfile() : nullptr;
        if (auto* hog = dynamic_cast<QuestEngine::ProfileHOG*>(active))
            if (QuestEngine::GameplayState* gameplay = hog->GetCurrentGameplay(); gameplay && gameplay->variables)
                return gameplay->variables.get();
        if (auto* profile = dynamic_cast<TheGame::Profile*>(active))
            if (SceneTools::SceneVariableManager* play = profile->GetPlayModeVariables(profile->GetCurrentPlayMode()))
                return play;
        return variables.get();
    }

    void Say(const std::string& line)
    {
        if (!transcript.is_open() && !script.transcriptFile.empty())
            transcript.open(script.transcriptFile, script.resumeStep > 0 ? std::ios::app : std::ios::trunc);
        if (transcript.is_open())
            transcript << line << "\n"
                       << std::flush;
    }

    uint32_t WindowId() const
    {
        auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
        return window->GetNativeWindow()->Id();
    }

    // A GUI point (y up from the bottom edge) in window pixels, through the
    // part of the GUI that the window shows, as the GUI places its pointer.
    void ToWindow(const Step& step, int& x, int& y) const
    {
        ToWindow(float(std::atof(step.words[0].c_str())), float(std::atof(step.words[1].c_str())), x, y);
    }

    static void ToWindow(float gx, float gy, int& x, int& y)
    {
        VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
        const VelkorEngine::Rect4& area = gui->GetCamera()->visibleArea;
        float width = 1.0f;
        float height = 1.0f;
        gui->GetClientSize(width, height);
        x = int((gx - area.left) * width / (area.right - area.left));
        y = int(height - (gy - area.bottom) * height / (area.top - area.bottom) - 1.0f);
    }

    // The window point of a step's third and fourth words: an offset from
    // its first point, or a point of its own (GUI units).
    static void SecondPoint(const Step& step, bool offset, int& x, int& y)
    {
        const double baseX = offset ? std::atof(step.words[0].c_str()) : 0.0;
        const double baseY = offset ? std::atof(step.words[1].c_str()) : 0.0;
        ToWindow(float(baseX + std::atof(step.words[2].c_str())), float(baseY + std::atof(step.words[3].c_str())), x,
                 y);
    }

    // The left button pressed and released at a window point, both before
    // one frame; `click` names the click.
    void PushWholeClick(int x, int y, uint32_t id, const std::string& click)
    {
        HandButton(0, true, x, y, id, click);
        HandButton(0, false, x, y, id);
    }

    // The hand presses (the click named `click`) or lets go of `button` at
    // window point x y. The click watch follows the button as the game takes
    // its transitions: in the order they came, each button changing at most
    // once a frame, so that a press and a release (or two clicks) that came
    // within one frame are the game's in the frames it takes them. A
    // transition the window never got (see MoveButton) is followed at once.
    void HandButton(int button, bool down, int x, int y, uint32_t id, const std::string& click = std::string())
    {
        // Made at the hand's time: within the frame that takes it, or before
        // it when the game takes it late.
        const bool reached = MoveButton(button, down, x, y, id, uint64_t(tick) * kHandTickMicros);
        transitions.push_back(Transition{button, down, reached, click});
    }

    // Before the game's frame: the transitions the game takes in it, the
    // click watch told of each.
    void TakeTransitions()
    {
        uint32_t changed = 0;
        while (!transitions.empty()) {
            const Transition& next = transitions.front();
            const uint32_t bit = 1u << next.button;
            if (next.reached) {
                if ((changed & bit) != 0)
                    break;
                changed |= bit;
            }
            if (next.down)
                BeginClick(next.click);
            else
                clicks.Release(frame);
            transitions.pop_front();
        }
    }

    // The hand's ticks whose time has come by this frame's clock, then the
    // button transitions the game takes in this frame. At the fixed step a
    // frame is one tick; a longer frame takes every event of the ticks it
    // spans, as a slow frame of a real window takes what came while it ran.
    void PlayHand()
    {
        const long reach = long(fakeMicros / kHandTickMicros);
        looking = false;
        while (tick < reach && !looking) {
            ++tick;
            RunScheduled();
            if (!script.program.empty())
                RunSteps();
        }
        TakeTransitions();
    }

    void RunScheduled()
    {
        auto due = scheduled.find(tick);
        if (due == scheduled.end())
            return;
        handActed = true;
        for (auto& action : due->second)
            action();
        scheduled.erase(due);
    }

    // Whether a step reads what the game did (a variable, a frame, a file,
    // the log, a click's receivers): it waits until the game has run a
    // frame after the hand's last event and taken its every transition.
    static bool Reads(const std::string& verb)
    {
        static const char* const reading[] = {"until", "expect", "taken", "colour", "screenshot",
                                              "keep", "same", "file", "errors"};
        return std::any_of(std::begin(reading), std::end(reading), [&verb](const char* r) { return verb == r; });
    }

    // The ticks of hand time a step lets pass before the next one.
    static long TicksOf(const Step& step)
    {
        const std::string& verb = step.verb;
        if (verb == "click" || verb == "rclick")
            return 3;
        if (verb == "clicks")
            return 4;
        if (verb == "move" || verb == "focus")
            return 1;
        if (verb == "tap" || verb == "flick" || verb == "press" || verb == "release" || verb == "wheel" ||
            verb == "escape" || verb == "key" || verb == "windowed")
            return 2;
        if (verb == "wait")
            return std::max(0L, std::atol(step.words[0].c_str()));
        if (verb == "type") {
            std::string text;
            for (const std::string& word : step.words)
                text += (text.empty() ? "" : " ") + word;
            return long(2 * TypedCharacters(text).size());
        }
        return 0;
    }

    void ReportClickFailures()
    {
        for (const std::string& line : clickFailures) {
            ++failures;
            Say(line);
        }
        clickFailures.clear();
    }

    // A step's own words, to name its click in the transcript.
    static std::string StepText(const Step& step)
    {
        std::string text = step.verb;
        for (const std::string& word : step.words)
            text += " " + word;
        return text;
    }

    // The frame drawn last, read back once however many steps of the same
    // frame look at it (a whole picture's copy each time would cost more
    // than the comparisons); null when it cannot be read.
    const KeptFrame* FrameDrawnLast()
    {
        if (drawnLastFrame != frame) {
            drawnLastRead = CaptureFrame(drawnLast);
            drawnLastFrame = frame;
        }
        return drawnLastRead ? &drawnLast : nullptr;
    }

    void RunSteps()
    {
        const uint32_t id = WindowId();
        while (pc < script.program.size() && tick >= resumeAt && !waiting) {
            if (handActed && Reads(script.program[pc].verb)) {
                looking = true;
                break;
            }
            const Step& step = script.program[pc++];
            const std::string& verb = step.verb;
            // A step that acts on the game may change what the next read
            // gives (a new window mode, a screenshot's own read).
            if (verb != "colour" && verb != "keep" && verb != "same")
                drawnLastFrame = -1;
            if (TicksOf(step) > 0 && verb != "wait")
                handActed = true;
            if (verb == "press" || verb == "release") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                // As for a click, the pointer arrives a frame before the
                // button changes.
                platform::window::PushMouseMotion(x, y, id);
                const bool down = verb == "press";
                const std::string text = StepText(step);
                scheduled[tick + 1].push_back([=, this] { HandButton(0, down, x, y, id, text); });
                resumeAt = tick + 2;
            } else if (verb == "flick" || verb == "clicks") {
                // flick: a quick hand arrives, presses, releases and moves on
                // by the given offset (GUI units), all between two frames.
                // clicks: two clicks at two points, all between two frames (a
                // hand faster than the game); the game takes the first's
                // press and release in the next two frames and the second's
                // in the two after them.
                const bool two = verb == "clicks";
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                int secondX = 0;
                int secondY = 0;
                SecondPoint(step, !two, secondX, secondY);
                platform::window::PushMouseMotion(x, y, id);
                // The game takes the press in one frame and the release in
                // the next (a button changes once a frame).
                PushWholeClick(x, y, id, StepText(step) + (two ? " (first)" : ""));
                platform::window::PushMouseMotion(secondX, secondY, id);
                resumeAt = tick + 2;
                if (two) {
                    PushWholeClick(secondX, secondY, id, StepText(step) + " (second)");
                    resumeAt = tick + 4;
                }
            } else if (verb == "tap") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                // A hand that clicks as it arrives: the pointer moves and the
                // button goes down in the same frame.
                platform::window::PushMouseMotion(x, y, id);
                HandButton(0, true, x, y, id, StepText(step));
                scheduled[tick + 1].push_back([=, this] { HandButton(0, false, x, y, id); });
                resumeAt = tick + 2;
            } else if (verb == "click" || verb == "rclick" || verb == "move") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                // The pointer arrives a frame before the button goes down,
                // so that what lies under it is known when it is pressed.
                platform::window::PushMouseMotion(x, y, id);
                resumeAt = tick + 1;
                if (verb != "move") {
                    const int button = verb == "click" ? 0 : 1;
                    const std::string text = StepText(step);
                    scheduled[tick + 1].push_back([=, this] { HandButton(button, true, x, y, id, text); });
                    scheduled[tick + 2].push_back([=, this] { HandButton(button, false, x, y, id); });
                    resumeAt = tick + 3;
                }
            } else if (verb == "wheel") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                // The pointer arrives over what it turns a frame before the
                // wheel does.
                platform::window::PushMouseMotion(x, y, id);
                const int notches = std::atoi(step.words[2].c_str());
                scheduled[tick + 1].push_back([=] { platform::window::PushMouseWheel(notches, id); });
                resumeAt = tick + 2;
            } else if (verb == "escape") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                const uint8_t code = KeyCodeOf("escape");
                platform::window::PushKey(code, true, id);
                platform::window::PushMouseMotion(x, y, id);
                HandButton(0, false, x, y, id);
                scheduled[tick + 1].push_back([=] { platform::window::PushKey(code, false, id); });
                resumeAt = tick + 2;
            } else if (verb == "key") {
                const uint8_t code = KeyCodeOf(step.words[0]);
                platform::window::PushKey(code, true, id);
                scheduled[tick + 1].push_back([=] { platform::window::PushKey(code, false, id); });
                resumeAt = tick + 2;
            } else if (verb == "type") {
                std::string text;
                for (const std::string& word : step.words)
                    text += (text.empty() ? "" : " ") + word;
                long at = tick;
                for (const auto& [code, typed] : TypedCharacters(text)) {
                    scheduled[at].push_back([=, code = code, typed = typed] {
                        if (code != 0)
                            platform::window::PushKey(code, true, id);
                        platform::window::PushText(typed, id);
                    });
                    if (code != 0)
                        scheduled[at + 1].push_back([=, code = code] { platform::window::PushKey(code, false, id); });
                    at += 2;
                }
                resumeAt = at;
                RunScheduled();
            } else if (verb == "focus") {
                using platform::window::EventType;
                // A full-screen game minimised itself when it lost the focus;
                // the system restores it as it gives the focus back.
                if (step.words[0] == "gained" && VelkorEngine::Window::instance->minimised)
                    platform::window::PushWindowEvent(EventType::Restored, id);
                platform::window::PushWindowEvent(step.words[0] == "lost" ? EventType::FocusLost
                                                                          : EventType::FocusGained,
                                                  id);
                resumeAt = tick + 1;
            } else if (verb == "wait") {
                resumeAt = tick + std::atol(step.words[0].c_str());
            } else if (verb == "until") {
                waiting = true;
                untilLimit = tick + (step.words.size() > 2 ? std::atol(step.words[2].c_str()) : 3600);
                --pc; // finished by CheckUntil
            } else if (verb == "set") {
                std::string name = step.words[0];
                VariablesFor(name)->SetVariable(name, step.rest);
            } else if (verb == "expect") {
                std::string name = step.words[0];
                const std::string value = VariablesFor(name)->GetVariable(name);
                const bool good = value == step.rest;
                failures += good ? 0 : 1;
                Say("expect " + step.words[0] + " '" + step.rest + "': " + (good ? "ok" : "it holds '" + value + "'"));
            } else if (verb == "screenshot") {
                const std::string file = script.shotsFolder + "/" + step.words[0] + ".ppm";
                const bool saved = SaveFrame(file);
                failures += saved ? 0 : 1;
                Say("screenshot " + step.words[0] + ": " + (saved ? "saved" : "not saved"));
            } else if (verb == "colour") {
                int x = 0;
                int y = 0;
                ToWindow(step, x, y);
                uint8_t rgb[3] = {};
                const unsigned long wanted = std::strtoul(step.words[2].c_str(), nullptr, 16);
                const int tolerance = step.words.size() > 3 ? std::atoi(step.words[3].c_str()) : 24;
                const KeptFrame* drawn = FrameDrawnLast();
                const bool read = drawn != nullptr && KeptPixel(*drawn, x, y, rgb);
                bool good = read;
                for (int c = 0; c < 3; ++c)
                    good = good && std::abs(int(rgb[c]) - int((wanted >> (16 - 8 * c)) & 0xFF)) <= tolerance;
                failures += good ? 0 : 1;
                char seen[8] = {};
                std::snprintf(seen, sizeof seen, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
                std::string result = "ok";
                if (!read)
                    result = "not read";
                else if (!good)
                    result = "it is " + std::string(seen);
                Say(StepText(step) + ": " + result);
            } else if (verb == "keep") {
                const KeptFrame* drawn = FrameDrawnLast();
                const bool read = drawn != nullptr;
                if (read)
                    keptFrames[step.words[0]] = *drawn;
                failures += read ? 0 : 1;
                Say("keep " + step.words[0] + ": " + (read ? "kept" : "not read"));
            } else if (verb == "same") {
                Say(StepText(step) + ": " + CompareWithKept(step));
            } else if (verb == "file") {
                const std::filesystem::path base(VelkorEngine::ToOsPath(GetUserFolder()));
                Say("file " + step.words[0] + ": " + (PathExists(base, step.words[0]) ? "exists" : "missing"));
            } else if (verb == "windowed") {
                VelkorEngine::Config::instance->fullScreen = false;
                VelkorEngine::Config::instance->SetCommandState("v_window_change_mode", 0);
                resumeAt = tick + 2;
            } else if (verb == "errors") {
                const std::vector<std::string> lines = LogErrorLines();
                const int count = script.logErrors + int(lines.size());
                const bool good = count == std::atoi(step.words[0].c_str());
                failures += good ? 0 : 1;
                std::string said = "errors " + step.words[0] + ": ";
                if (good) {
                    said += "ok";
                } else {
                    said += "the log holds " + std::to_string(count);
                    for (const std::string& line : lines)
                        said += "\n  " + line;
                }
                Say(said);
            } else if (verb == "taken") {
                const int count = clicks.LastTaken();
                const bool good = count == std::atoi(step.words[0].c_str());
                failures += good ? 0 : 1;
                std::string said = "taken " + step.words[0] + ": ";
                said += good ? "ok" : "the last click was taken by " + std::to_string(count);
                if (count > 0)
                    said += ": " + clicks.LastTakers();
                Say(said);
            } else if (verb == "exit") {
                VelkorEngine::Config::instance->SetCommandState("exit", 0);
            } else if (verb == "restart") {
                // main() starts the program again once this game has ended
                // and saved what it saves at its end.
                Say("restart");
                script.restartRequested = true;
                script.resumeStep = pc;
                script.failures = failures;
                script.logErrors += int(LogErrorLines().size());
                VelkorEngine::Config::instance->SetCommandState("exit", 0);
                return;
            }
        }
        if (pc == script.program.size() && !waiting && tick >= resumeAt && !stepsDone && !handActed) {
            stepsDone = true;
            Say("steps done, " + std::to_string(failures) + " failed");
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
        }
    }

    // The "same" step: "ok", or what differs (and a failure counted).
    std::string CompareWithKept(const Step& step)
    {
        const auto kept = keptFrames.find(step.words[0]);
        const KeptFrame* drawn = kept == keptFrames.end() ? nullptr : FrameDrawnLast();
        if (kept == keptFrames.end() || drawn == nullptr || drawn->width != kept->second.width ||
            drawn->height != kept->second.height) {
            ++failures;
            return kept == keptFrames.end() ? "no frame kept under that name" : "not read";
        }
        const float gx = float(std::atof(step.words[1].c_str()));
        const float gy = float(std::atof(step.words[2].c_str()));
        const float gw = float(std::atof(step.words[3].c_str()));
        const float gh = float(std::atof(step.words[4].c_str()));
        const int tolerance = step.words.size() > 5 ? std::atoi(step.words[5].c_str()) : 24;
        const long allowed = step.words.size() > 6 ? std::atol(step.words[6].c_str()) : 0;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        ToWindow(gx, gy + gh, left, top);
        ToWindow(gx + gw, gy, right, bottom);
        long compared = 0;
        long differing = 0;
        std::string first;
        // Pictures read back at the window's own size (as they are but for
        // a scaled back buffer) are walked row by row, without working out
        // each pixel's place in both.
        const auto fullSize = [](const KeptFrame& picture) {
            return picture.bitmap.width == picture.width && picture.bitmap.height == picture.height;
        };
        const bool direct = fullSize(kept->second) && fullSize(*drawn);
        for (int y = std::max(0, top); y < std::min(bottom, int(drawn->height)); ++y) {
            // Rows come bottom first.
            const std::size_t row = (std::size_t(drawn->height) - 1 - std::size_t(y)) * drawn->width;
            const int from = std::max(0, left);
            const int to = std::min(right, int(drawn->width));
            // Mostly the frames are alike: a row part equal byte for byte
            // holds no pixel beyond any tolerance.
            if (direct && from < to &&
                std::memcmp(kept->second.bitmap.bgrx.data() + (row + std::size_t(from)) * 4,
                            drawn->bitmap.bgrx.data() + (row + std::size_t(from)) * 4,
                            std::size_t(to - from) * 4) == 0) {
                compared += to - from;
                continue;
            }
            for (int x = from; x < to; ++x) {
                uint8_t was[3] = {};
                uint8_t is[3] = {};
                if (direct) {
                    const uint8_t* a = kept->second.bitmap.bgrx.data() + (row + std::size_t(x)) * 4;
                    const uint8_t* b = drawn->bitmap.bgrx.data() + (row + std::size_t(x)) * 4;
                    was[0] = a[2], was[1] = a[1], was[2] = a[0];
                    is[0] = b[2], is[1] = b[1], is[2] = b[0];
                } else if (!KeptPixel(kept->second, x, y, was) || !KeptPixel(*drawn, x, y, is)) {
                    continue;
                }
                ++compared;
                bool near = true;
                for (int c = 0; c < 3; ++c)
                    near = near && std::abs(int(is[c]) - int(was[c])) <= tolerance;
                if (near)
                    continue;
                if (differing++ == 0) {
                    char text[96] = {};
                    std::snprintf(text, sizeof text, "%02x%02x%02x, kept %02x%02x%02x at window pixel %d %d", is[0],
                                  is[1], is[2], was[0], was[1], was[2], x, y);
                    first = text;
                }
            }
        }
        if (compared == 0) {
            ++failures;
            return "the region lies outside the frame";
        }
        if (differing <= allowed)
            return "ok";
        ++failures;
        return std::to_string(differing) + " of " + std::to_string(compared) + " pixels differ, the first " + first;
    }

    // The error lines of this run's log so far, as the log file holds them:
    // each error opens its own red font span.
    static std::vector<std::string> LogErrorLines()
    {
        std::vector<std::string> lines;
        if (VelkorEngine::MessageManager::instance == nullptr)
            return lines;
        const std::string log = testsupport::TempFolder::ReadFile(
            VelkorEngine::ToOsPath(VelkorEngine::MessageManager::instance->GetPath()));
        const std::string open = "<FONT color=\"#FF0000\">";
        for (std::size_t at = log.find(open); at != std::string::npos; at = log.find(open, at + 1)) {
            std::string text = log.substr(at + open.size(), log.find("</FONT>", at) - at - open.size());
            for (std::size_t br; (br = text.find("<BR>")) != std::string::npos;)
                text.replace(br, 4, " ");
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            lines.push_back(text);
        }
        return lines;
    }

    // Whether a name matches a pattern in which '*' stands for any run of
    // characters.
    static bool NameMatches(const std::string& pattern, const std::string& name)
    {
        if (pattern.empty())
            return name.empty();
        if (pattern[0] == '*')
            for (std::size_t skip = 0; skip <= name.size(); ++skip)
                if (NameMatches(pattern.substr(1), name.substr(skip)))
                    return true;
        return !name.empty() && pattern[0] == name[0] && NameMatches(pattern.substr(1), name.substr(1));
    }

    // Whether `relative` ('/'-separated, '*' patterns in its names) names
    // something below `base`.
    static bool PathExists(const std::filesystem::path& base, const std::string& relative)
    {
        const std::size_t slash = relative.find('/');
        const std::string name = relative.substr(0, slash);
        const std::string rest = slash == std::string::npos ? std::string() : relative.substr(slash + 1);
        std::error_code error;
        if (name.find('*') == std::string::npos) {
            const std::filesystem::path next = base / name;
            return rest.empty() ? std::filesystem::exists(next, error) : PathExists(next, rest);
        }
        for (const auto& entry : std::filesystem::directory_iterator(base, error))
            if (NameMatches(name, entry.path().filename().string()) &&
                (rest.empty() || PathExists(entry.path(), rest)))
                return true;
        return false;
    }

    // After the frame: whether the variable of the running "until" holds its
    // value yet.
    // Whether the frame about to be drawn may be saved: by the menu file
    // right after it is drawn, or by a "screenshot" (or "colour") step that
    // the steps of the next frame reach before any step that lets frames
    // pass.
    bool FrameMayBeSaved() const
    {
        if (menuFrame >= 0 && frame == menuFrame + 90)
            return true;
        // The steps go on in the next frame when a wait ends by its clock;
        // while an "until" waits, any frame may end it. A long frame may
        // take several steps that let time pass.
        const long reach = long((fakeMicros + nextStepMicros) / kHandTickMicros);
        if (!waiting && reach < resumeAt)
            return false;
        long at = waiting ? reach : resumeAt;
        for (std::size_t i = pc + (waiting ? 1 : 0); i < script.program.size(); ++i) {
            const Step& step = script.program[i];
            if (step.verb == "screenshot" || step.verb == "colour" || step.verb == "keep" || step.verb == "same")
                return true;
            if (step.verb == "until" || step.verb == "exit" || step.verb == "restart")
                return false;
            at += TicksOf(step);
            if (at > reach)
                return false;
        }
        return false;
    }

    void CheckUntil()
    {
        const Step& step = script.program[pc];
        std::string name = step.words[0];
        const std::string value = VariablesFor(name)->GetVariable(name);
        const std::string wanted = step.words[1] == "''" ? std::string() : step.words[1];
        if (value == wanted) {
            Say("until " + step.words[0] + " '" + wanted + "': ok");
        } else if (tick >= untilLimit) {
            ++failures;
            Say("until " + step.words[0] + " '" + wanted + "': gave up, it holds '" + value + "'");
        } else {
            return;
        }
        waiting = false;
        ++pc;
        resumeAt = tick + 1;
    }

    void BeginClick(const std::string& step)
    {
        clicks.Begin(step, clickFailures);
        ReportClickFailures();
    }

    std::size_t pc = script.resumeStep;
    // The hand's time in ticks of the fixed step; the steps are timed by it.
    long tick = 0;
    // Whether the hand made an event the game has not yet taken whole: a
    // step that reads waits for it.
    bool handActed = false;
    // Whether a step that reads waits for this frame.
    bool looking = false;
    // A button transition of the hand, in the order the window got them.
    struct Transition {
        int button = 0;
        bool down = false;
        bool reached = false;
        std::string click;
    };
    std::deque<Transition> transitions;
    FrameSteps frameSteps;
    uint64_t nextStepMicros = frameSteps.Next();
    long resumeAt = 1;
    bool waiting = false;
    long untilLimit = 0;
    bool stepsDone = false;
    int failures = script.failures;
    std::map<long, std::vector<std::function<void()>>> scheduled;
    std::ofstream transcript;
    GameWatch gameWatch;
    e2e::ClickWatch clicks;
    std::vector<std::string> clickFailures;
    std::map<std::string, KeptFrame> keptFrames;

    bool restored = false;
    bool deadlineLogged = false;

    long frame = 0;
    // FrameDrawnLast's copy and the frame it was read in (-1: none).
    KeptFrame drawnLast;
    long drawnLastFrame = -1;
    bool drawnLastRead = false;
    long menuFrame = -1;
    // Whether this game asks the render system to keep presented frames.
    bool keepingFrame = false;
    RestoreWatch watch;
    std::chrono::steady_clock::time_point started;
};

class ScriptedLoader : public TheGame::GameLoader {
public:
    using GameLoader::GameLoader;
    GameFramework::GameBase* CreateGame() override
    {
        game = new ScriptedGame(makerFolderName, registryKeyPath, productFolderName, gameVersion, baseFolder,
                                distributorName, restoreMessage);
        return game;
    }
};

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--exit-at")
            script.exitAt = std::atol(value.c_str());
        else if (option == "--close-at")
            script.closeAt = std::atol(value.c_str());
        else if (option == "--ready")
            script.readyFile = value;
        else if (option == "--restored")
            script.restoredFile = value;
        else if (option == "--deadline-ms")
            script.deadlineMs = std::atol(value.c_str());
        else if (option == "--menu-scene")
            TheGame::GameMainMenu::sceneFile = value;
        else if (option == "--menu")
            script.menuFile = value;
        else if (option == "--profile")
            script.profile = value;
        else if (option == "--steps" && !LoadSteps(script, value))
            return 2;
        else if (option == "--frame-ms") {
            // Two numbers: the shortest and the longest frame.
            const char* most = i + 2 < argc ? argv[i + 2] : "";
            char* end = nullptr;
            const long low = std::strtol(value.c_str(), &end, 10);
            const bool lowGood = !value.empty() && *end == '\0';
            const long high = std::strtol(most, &end, 10);
            const bool highGood = most[0] != '\0' && *end == '\0';
            if (!lowGood || !highGood || low < 1 || high < low || high > 10000) {
                std::fprintf(stderr, "bad --frame-ms: %s %s (two whole numbers of milliseconds, 1 <= MIN <= MAX <= 10000)\n",
                             value.c_str(), most);
                return 2;
            }
            script.frameMinMs = int(low);
            script.frameMaxMs = int(high);
            ++i;
        } else if (option == "--desktop") {
            if (std::sscanf(value.c_str(), "%dx%d", &script.desktopWidth, &script.desktopHeight) != 2 ||
                script.desktopWidth <= 0 || script.desktopHeight <= 0) {
                std::fprintf(stderr, "bad --desktop size: %s\n", value.c_str());
                return 2;
            }
            platform::window::SetDesktopSize(script.desktopWidth, script.desktopHeight);
        } else if (option == "--transcript")
            script.transcriptFile = value;
        else if (option == "--shots")
            script.shotsFolder = value;
        else if (option == "--resume-step")
            script.resumeStep = std::size_t(std::atol(value.c_str()));
        else if (option == "--failures")
            script.failures = std::atoi(value.c_str());
        else if (option == "--log-errors")
            script.logErrors = std::atoi(value.c_str());
        else if (option == "--input" && !AddInput(script, value)) {
            std::fprintf(stderr, "bad --input step: %s\n", value.c_str());
            return 2;
        }
    }
    TheGame::GameHandlerGameLogic::factory = TheGame::GameLogic::Create;
    TheGame::Game::cursorMaker = TheGame::GameLogic::MakeCursor;
    TheGame::Mahjong::RegisterExtrasMahjong();
    platform::os::SetMonotonicClock([] { return fakeMicros; });
    // Sounds play by the same clock: a sound ends in the same frame on every
    // run, so the random draws that each live sound takes every frame, and
    // everything drawn from the same sequence after them, are the same.
    platform::audio::PaceDeviceOutputByClock(true);
    // Particle effects draw the same frames on every run, as the fake clock
    // makes their timing the same.
    EmberParticles::SeedParticleRandom(1);
    platform::window::KeepVideoLoaded();
    platform::window::SetButtonStateQuery(HandButtonStates);
    // A folder or address the game hands to the desktop (the extras' copies)
    // opens no window of another program during a scripted run: the opener
    // counts as started, whether or not this machine has one.
    platform::os::SetShellLauncher([](const std::vector<std::string>&) { return true; });
    auto loader = std::make_unique<ScriptedLoader>(nullptr, nullptr, "", 0);
    loader->Run();
    const int exitCode = loader->exitCode;
    loader.reset();
    if (script.restartRequested) {
        // The same program and options again, told where the steps go on.
        std::vector<std::string> arguments;
        for (int i = 0; i < argc; ++i) {
            const std::string word = argv[i];
            if ((word == "--resume-step" || word == "--failures" || word == "--log-errors") && i + 1 < argc) {
                ++i;
                continue;
            }
            arguments.push_back(word);
        }
        arguments.insert(arguments.end(), {"--resume-step", std::to_string(script.resumeStep), "--failures",
                                           std::to_string(script.failures), "--log-errors",
                                           std::to_string(script.logErrors)});
        std::vector<char*> pointers;
        for (std::string& word : arguments)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        std::fflush(nullptr);
        execv("/proc/self/exe", pointers.data());
        std::perror("restart");
        return 3;
    }
    return exitCode;
}

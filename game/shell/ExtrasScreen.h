#pragma once
// The extras window of the main menu scene: a music player over the game's
// soundtrack, copies of the concept pictures and the soundtrack into the
// player's documents folder, screensaver and wallpaper requests, and a
// mahjong game with unlockable layouts. The window's scripts ask for actions
// through variables of the menu's shared store; this handler does the work.
//
// Request texts become parts of file names, so only numbers (digits 0 to 9)
// are accepted; nothing named by a request is ever run. A failed copy is
// logged and told to the player in the window, and the game goes on.
#include "game/shell/ExtrasFiles.h"
#include "game_framework/ScreenHandlerBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUICheckBox;
class GUITextLabel;
class GUIWindow;
class Sound;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
template <class T>
class XMLNode;
}
namespace GUITools {
class GUITextTool;
}
namespace GameFramework {
class ProfileManagerBase;
}
namespace SceneTools {
class SceneLayer;
class SceneVariableManager;
}

namespace TheGame {

class GameMainMenu;

// The extras mahjong as the extras window drives it. The mini-game library
// makes it (RegisterExtrasMahjong there); without a maker the window's
// mahjong requests are refused with a log line.
class ExtrasMahjong {
public:
    virtual ~ExtrasMahjong() = default;
    virtual void Refresh(bool paused) = 0;
    virtual void Shuffle() = 0;
    virtual bool IsBoardEmpty() const = 0;
    // Marks the game completed as its own frame step does on a cleared board.
    virtual void MarkCompleted() = 0;
    // The player pressed the game's own close button.
    virtual bool IsCloseRequested() const { return false; }
};

struct ExtrasMahjongContext {
    VelkorEngine::GUIWindow* window = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    // An element named "extras" with "mahjong_layout_file_name".
    const GameTools::XMLNode<char>* config = nullptr;
};

using ExtrasMahjongFactory = std::function<std::unique_ptr<ExtrasMahjong>(const ExtrasMahjongContext&)>;

class GameHandlerGameExtras : public GameFramework::GameHandlerBase {
public:
    static constexpr const char* TrackButtonPrefix = "window_extras/window_music/tracks/button_track_";
    static constexpr const char* TrackFilePrefix = "data\\audio\\music\\ho_playlist\\track_";
    static constexpr const char* MahjongLayer = "window_extras/window_game_mahjong/mahjong_layer";
    // An optional text label of the window that tells the player how a copy
    // went.
    static constexpr const char* CopyMessageLayer = "window_extras/copy_message";
    static constexpr const char* CopyFailedVariable = "_extras_copy_failed";
    // "1" when this build has a mahjong maker, else empty, so the window can
    // offer or withhold the game.
    static constexpr const char* MahjongAvailableVariable = "_extras_mahjong_available";

    static inline ExtrasMahjongFactory mahjongFactory;

    GameHandlerGameExtras(const std::wstring& userFolder, GameMainMenu* mainMenu,
                          const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                          GameFramework::ProfileManagerBase* profiles, const GUITools::GUITextTool* texts,
                          ExtrasFiles files);
    ~GameHandlerGameExtras() override;
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameExtras"; }

    // Clears the lists, destroys the track sounds and the mahjong game.
    void Release();

    // Whole seconds as "MM:SS" (3 min 5 s: "03:05").
    static std::string FormatTrackTime(float seconds);
    // The wallpaper size class of a desktop: 3 wide, 1 at 1024, 2 at 1280,
    // else 0.
    static int32_t WallpaperSizeClass(int32_t width, int32_t height);
    // A number in decimal with at least two digits ("05", "12").
    static std::string TwoDigits(uint32_t number);

    std::wstring userFolder;
    GameMainMenu* mainMenu = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    // The program, documents and desktop folders of the copies.
    ExtrasFiles files;

    bool inExtras = false;
    bool built = false;
    bool videoPaused = false;
    std::vector<VelkorEngine::GUICheckBox*> buttons;
    std::vector<VelkorEngine::GUITextLabel*> titles;
    std::vector<VelkorEngine::GUITextLabel*> times;
    std::vector<VelkorEngine::Sound*> tracks; // owned through the sound manager
    int32_t currentTrack = -1;
    std::unique_ptr<ExtrasMahjong> mahjong;

    std::string* inWindow = nullptr;
    std::string* windowState = nullptr;
    std::string* conceptRequest = nullptr;
    std::string* screensaverRequest = nullptr;
    std::string* wallpaperRequest = nullptr;
    std::string* musicRequest = nullptr;
    std::string* completedCount = nullptr;
    std::string* shuffleRequest = nullptr;
    std::string* mahjongLayout = nullptr;
    std::string* mahjongComplete = nullptr;

private:
    SceneTools::SceneLayer* FindLayerOrFatal(const std::string& path) const;
    float MusicVolume() const;
    void Build();
    void StopTracks();
    void PlayTrack(int32_t index);
    void UpdateMusicPlayer();
    void SaveConcept(const std::string& number);
    void SetScreensaver(const std::string& number);
    void SetWallpaper(const std::string& number);
    void SaveSoundtrack();
    void UpdateMahjong();
    void ShowCopyResult(bool ok, const std::wstring& message);
};

} // namespace TheGame

#pragma once
// The rules of the treasury puzzle without any sprite: caps on a holder,
// chains between pairs of caps, the drag with its push-out, the crossing
// test and the skip glide. The game object feeds it the pointer and the
// hover flags each frame and shows what it computes.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::TreasuryMinigame {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline constexpr float kHolderMinX = 30.0f;
inline constexpr float kHolderMaxX = 362.0f;
inline constexpr float kHolderMinY = 30.0f;
inline constexpr float kHolderMaxY = 526.0f;
inline constexpr float kPushDistance = 48.0f;
inline constexpr float kPushedTo = 49.0f;
inline constexpr int kPushPasses = 6;
inline constexpr float kMovedSquared = 0.5f;
inline constexpr float kPutDownPause = 0.3f;
inline constexpr float kClosingFade = 1.0f;

struct CapConfig {
    Vec2 start;
    Vec2 final;
};

struct LinkConfig {
    uint32_t a = 0;
    uint32_t b = 0;
};

struct Config {
    std::vector<CapConfig> caps;
    std::vector<LinkConfig> links;
};

// Reads the configuration file's root element. A chain that names a cap
// outside the caps is a configuration error (FatalError naming the file).
Config ReadConfig(const GameTools::XMLNode<char>& root, const std::wstring& fileName);

struct CapModel {
    Vec2 position; // relative to the cap holder
    Vec2 final;
    Vec2 skipStart;
    Vec2 halfSize; // half the star window's size: the centre is position + halfSize
    float highlightAlpha = 0.0f;
    float selectAlpha = 0.0f;
};

struct LinkModel {
    uint32_t a = 0;
    uint32_t b = 0;
    bool glowing = false;
};

enum State : uint32_t {
    StateWaiting = 0,
    StateDragging = 1,
    StatePutDown = 3,
    StateSkipMovement = 5,
    StateClosing = 6,
};

const char* StateName(uint32_t state);

// What the game object reads from the scene for one frame.
struct FrameInput {
    float frameTime = 0.0f;
    bool goBackHovered = false;
    std::vector<bool> capHovered;  // one per cap
    std::vector<Vec2> capAbsolute; // absolute position of each star
    Vec2 cursor;                   // GUI cursor position
    Vec2 holderAbsolute;           // absolute position of the cap holder
    bool held = false;             // MOUSE1 held or pressed this frame
    // The pause menu came over the game: a drag ends with the cap where it
    // was last drawn, wherever the pointer has gone since.
    bool paused = false;
    bool dragSoundPlaying = false;
    bool skipped = false; // the base's skipped flag
};

// What the frame asks of the game object.
struct FrameOutput {
    bool interactive = true;
    bool allowCloseChanged = false;
    bool allowClose = true;
    std::string cursorKey;           // empty: unchanged
    std::vector<std::string> sounds; // played in order
    bool stopDragSound = false;
    bool completeSolved = false; // Complete(false)
    bool completeBase = false;   // the base Complete with the skipped flag
    bool countElapsed = false;
    std::vector<std::string> stateChanges; // "old -> new"
};

class TreasuryModel {
public:
    explicit TreasuryModel(const Config& config);

    // Whether the chains cross (sharing a cap never crosses; touching does).
    bool LinksCross(const LinkModel& first, const LinkModel& second) const;
    Vec2 Centre(uint32_t cap) const;

    FrameOutput Refresh(const FrameInput& input);
    // Lights the chains that cross another (glowing) and puts out the
    // others, as the caps lie now; true when none crosses. Refresh does it
    // every frame; whoever moves the caps outside it (a restored state)
    // does it before the chains are shown, so that they show the caps'
    // crossings from the first frame on.
    bool MarkCrossings();
    // The skip: every cap glides from where it is to its final position.
    void StartSkipMovement();
    // Where the skip's movement and closing fade end, at once: every cap on
    // its final position, lit.
    void ShowSkipFinish();
    // Where the closing fade of a game solved by play ends, at once: every
    // cap where it was put down, lit.
    void ShowSolvedFinish();
    // Restores saved positions; extra positions are ignored and missing ones
    // leave their caps where they are. The chains are marked anew.
    void SetPositions(const std::vector<Vec2>& positions);
    std::vector<Vec2> Positions() const;
    // Whether the state ends by itself, on its timer (the pause after a cap
    // is put down, the skip's movement), with no move of the player's; a
    // drag ends so once the hand has let go (`held` false: the button is
    // up), since the next refresh puts the cap down and starts the pause.
    bool EndsByItself(bool held) const
    {
        return state == StatePutDown || state == StateSkipMovement || (state == StateDragging && !held);
    }

    std::vector<CapModel> caps;
    std::vector<LinkModel> links;
    uint32_t state = StateWaiting;
    float timer = 0.0f;
    int32_t dragged = -1;
    Vec2 grabOffset;

private:
    void SetState(uint32_t next, FrameOutput& out);
};

} // namespace TheGame::TreasuryMinigame

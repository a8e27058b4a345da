#pragma once
// The GUI service: owns every widget (one list per widget type), the 2-D GUI
// camera they are drawn through, the font manager, the GUI sound manager and
// the text-label group manager. Once per frame the engine's frame begin runs
// the input pass (Update), which maps the system pointer into GUI units and
// lets every widget hit-test itself (the later presses of a quick run of
// clicks at one spot whose first took away what it concerned, or opened a
// window under it, are ended there, unseen by anything, so that they never
// reach what a closed window uncovered nor the window the first opened);
// after the screen handlers the game runs the refresh pass (Refresh), which
// brings models, texts and state frames up to date before the models are
// sorted and drawn.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"
#include "engine/core/ObjectManager.h"
#include "engine/gui_text/GUITextTool.h"

#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class Camera;
class Model;
class ShaderDescriptor;
class GUIWindow;
class GUIButton;
class GUICheckBox;
class GUITextLabel;
class GUIEditBox;
class GUISlider;
class GUIScrollArea;
class GUIFontManager;
class GUISoundManager;
class GUITextLabelGroupManager;

// Where the GUI reads and moves the system pointer, in client pixels of the
// game window (row 0 at the top). The default one asks the input service and
// the window; tests put a scripted one in its place.
class GUIPointerDevice {
public:
    virtual ~GUIPointerDevice() = default;
    // False when the position is unknown.
    virtual bool GetClientPosition(float& x, float& y) = 0;
    virtual void SetClientPosition(int32_t x, int32_t y) = 0;
};

// The pointer of the real window and input service.
std::unique_ptr<GUIPointerDevice> MakeSystemPointerDevice();

// Lets a window its caller made go through the running GUI manager
// (GUIManager::DestroyWindow) and clears the caller's pointer. Without a GUI
// manager the windows went with it, so only the pointer is cleared.
void DestroyGUIWindow(GUIWindow*& window);

class GUIManager : public GlobalPointerHolder<GUIManager>, public GUITools::GUITextSettingsTarget {
public:
    static constexpr int PointerCount = 11;
    static constexpr float OffscreenPoint = 10000.0f;
    static constexpr float FallbackPoint = -10000.0f;
    static constexpr float CameraNear = 500.0f;
    static constexpr float CameraFar = -500.0f;
    static constexpr float SideBarDepth = -401.0f;
    // The system's double click: a second press of the primary button this
    // long after the first (seconds) makes a double click with it.
    static constexpr double DoubleClickTime = 0.5;
    // How far (client pixels, across and up) the presses of one quick run
    // may lie from its first press: a hand's wobble over the whole run,
    // well short of the distance between two controls side by side.
    static constexpr float RunDistance = 12.0f;
    // Presses this far apart (seconds) or more come at a reader's pace: each
    // moves a dialog on once the run has opened or closed it. At 60 frames a
    // second, clicks 300 ms apart are 17 to 19 frames apart, and the clicks
    // of a quick run, 250 ms apart, come every 14 to 16 frames.
    static constexpr double ReadingPace = 0.275;
    // How long (seconds) after its last counting press a run that acted
    // goes on ending presses: six clicks 250 ms apart, with time to spare,
    // and no longer, whatever the pace of the clicks that keep coming.
    static constexpr double RunLength = 1.5;

    // Needs the camera manager. Does not publish itself; the creator sets
    // GUIManager::instance.
    explicit GUIManager(std::unique_ptr<GUIPointerDevice> pointer = {});
    ~GUIManager() override;
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Creation: each widget is made with the GUI camera and appended to the
    // list of its type.
    GUIWindow* CreateWindow(Vector2 position, Vector2 size, const Model* sourceModel,
                            const ShaderDescriptor* descriptor, GUIWindow* parent);
    GUIWindow* CreateEmptyWindow(GUIWindow* parent);
    GUIButton* CreateButton(Vector2 position, Vector2 size, const Model* sourceModel,
                            const ShaderDescriptor* descriptor);
    GUICheckBox* CreateCheckBox(Vector2 position, Vector2 size, const Model* sourceModel,
                                const ShaderDescriptor* descriptor);
    GUITextLabel* CreateTextLabel(Vector2 position, Vector2 size, const Model* sourceModel,
                                  const ShaderDescriptor* descriptor, GUIWindow* parent);
    // A label without model or material.
    GUITextLabel* CreateTextLabel(Vector2 position, Vector2 size, GUIWindow* parent);
    GUIEditBox* CreateEditBox(Vector2 position, Vector2 size, const Model* sourceModel,
                              const ShaderDescriptor* descriptor, GUIWindow* parent);
    GUISlider* CreateSlider(Vector2 position, Vector2 size, const Model* sourceModel,
                            const ShaderDescriptor* descriptor);
    GUIScrollArea* CreateScrollArea(Vector2 position, Vector2 size, const Model* sourceModel,
                                    const ShaderDescriptor* descriptor);

    // Puts a window on the modal list (once) and sets its modal flag. While
    // the list is not empty only its windows see the pointer.
    void AddModalWindow(GUIWindow* window);
    // Takes a window off the modal list and clears its flag; null or a
    // window not on the list is ignored.
    void RemoveModalWindow(GUIWindow* window);
    // Deletes a window the manager still lists, after taking it off the modal
    // list; a window it no longer lists was deleted elsewhere and is left alone.
    void DestroyWindow(GUIWindow* window);
    // Leaves the label's group, then deletes it when it is in the label list.
    void DestroyTextLabel(GUITextLabel* label);
    void DestroyEditBox(GUIEditBox* box);

    // The input pass (frame begin, after the input service's update).
    void Update();
    // The refresh pass (after the screen handlers, before the draw).
    void Refresh();

    void SetVirtualSize(float width, float height);
    // The first pointer position; the fallback only when there is none.
    Vector2 GetCursorPosition() const;
    // Moves the system pointer to a GUI point; the pointer positions follow
    // with the next input pass.
    void SetCursorPosition(Vector2 point);
    float GetLeft() const;
    float GetRight() const;

    // Settings from the text catalogue.
    void SetNoBreakLetters(const std::wstring& letters) override;
    void SetInputLetters(const std::wstring& letters) override;
    void SetHardLineBreak(bool on) override;

    // Accessors of the other layers.
    Camera* GetCamera() const { return guiCamera; }
    GUIFontManager* GetFontManager() const { return fontManager; }
    GUISoundManager* GetSoundManager() const { return soundManager; }
    GUITextLabelGroupManager* GetLabelGroupManager() const { return labelGroupManager; }
    GUIWindow* GetRootWindow() const { return rootWindow; }
    GUIWindow* GetFrontLayerRoot() const { return frontLayerRoot; }
    GUIWindow* GetMiddleLayerRoot() const { return middleLayerRoot; }
    GUIWindow* GetBackLayerRoot() const { return backLayerRoot; }
    const std::vector<GUIWindow*>& GetModalWindows() const { return modalWindows; }
    GUIPointerDevice* GetPointerDevice() const { return pointerDevice.get(); }
    void SetPointerDevice(std::unique_ptr<GUIPointerDevice> pointer);
    // The window's client size, (1, 1) without a window.
    void GetClientSize(float& width, float& height) const;

    Camera* guiCamera = nullptr;
    GUIFontManager* fontManager = nullptr;
    GUISoundManager* soundManager = nullptr;
    ObjectManager<GUIWindow> windows;
    ObjectManager<GUIButton> buttons;
    ObjectManager<GUICheckBox> checkBoxes;
    ObjectManager<GUITextLabel> textLabels;
    ObjectManager<GUIEditBox> editBoxes;
    ObjectManager<GUISlider> sliders;
    ObjectManager<GUIScrollArea> scrollAreas;
    GUITextLabelGroupManager* labelGroupManager = nullptr;
    bool cursorMoved = false;
    std::vector<Vector2> pointerPositions;
    Vector2 fallbackPosition{FallbackPoint, FallbackPoint};
    bool hardLineBreak = false;
    std::wstring noBreakLetters;
    std::wstring inputLetters;
    bool buttonDown = false;
    bool buttonPressed = false;
    std::vector<GUIWindow*> sideBars;
    GUIWindow* rootWindow = nullptr;
    GUIWindow* frontLayerRoot = nullptr;
    GUIWindow* middleLayerRoot = nullptr;
    GUIWindow* backLayerRoot = nullptr;
    std::vector<GUIWindow*> modalWindows;
    // The last client position read by the input pass.
    Vector2 lastClientPosition;
    // Whether the pointer device has placed the pointer in the window yet.
    bool clientPositionKnown = false;
    // Untextured material of the side bars (filtering on, no blending).
    std::unique_ptr<ShaderDescriptor> defaultDescriptor;

private:
    // A widget that took a click of the run (the address only: it may have
    // been deleted since): whether it lay under the press and where that
    // press came (GUI units), the most opaque it has been seen since that
    // press (a widget fading from it is going), and whether it took clicks
    // anywhere (a dialog).
    struct Taker {
        const GUIWindow* widget = nullptr;
        bool underPress = false;
        Vector2 point;
        float peakAlpha = 0.0f;
        bool dialog = false;
    };
    // A widget and how opaque it was.
    struct ShownWidget {
        const GUIWindow* widget = nullptr;
        float alpha = 0.0f;
        bool operator<(const ShownWidget& other) const { return widget < other.widget; }
    };
    // The current run of quick presses of the primary button at one spot,
    // watched while it goes on: where its first press came (client pixels),
    // when its latest press and its latest counting press came (on the
    // input passes' clock), where the
    // latest press that counted came (GUI units), the count of click
    // receivers read, the widgets that took the run's clicks, whether one of
    // them has gone since (spent) or is going (fading out), the widgets that
    // would have taken the latest counting press as it came, and whether a
    // press of the run has been ended.
    struct PrimaryPress {
        bool valid = false;
        double time = 0.0;
        double countedAt = 0.0;
        Vector2 origin;
        Vector2 point;
        uint64_t notesRead = 0;
        std::vector<Taker> takers;
        bool spent = false;
        bool going = false;
        std::vector<const GUIWindow*> receivers;
        const GUIWindow* front = nullptr;
        // Every widget shown at the latest counting press (visible,
        // enabled, not faded out) with its opacity then, sorted: one of them
        // that has since come under the press (a slot of a scrolling strip)
        // was not opened by it.
        std::vector<ShownWidget> shown;
        bool ended = false;
        // Whether anything (a widget, a scene, a dialog) noted a press of
        // the run as taken.
        bool taken = false;
    };

    template <class T>
    void ProcessList(const ObjectManager<T>& list, Vector2 point);
    void ReleaseWindow(GUIWindow* window);
    // Follows the run while it goes on: takes in the widgets that took its
    // clicks (a button, a scene's layer, a dialog's window, a backdrop; a
    // scene's own click on nothing of its own is no widget), and notes when
    // one of them has gone, even for a moment: closed, hidden, faded out,
    // disabled or deleted, or, for one under its press, moved from under
    // it; and when one is going: fading from the most opaque it has been
    // since its click (a window closing by a fade).
    void WatchLastPress();
    // The run rule, at a press of the primary button before anything sees
    // it. Presses in one quick run at one spot (each within the double-click
    // time of the one before and within the run distance of the run's first)
    // are one gesture: true when the press belongs to a run whose click took
    // it from the player, because that click took away a widget that took a
    // click of the run (so that the press would reach what lay beneath or
    // came after) or opened a window that would take the press (which the
    // player aimed at what opened it), or because an earlier press of the
    // run was ended so. Such a press is ended unseen; any other press counts.
    // A press that nothing took (a press while a place loads) starts no run:
    // what came live under it since did not come of it, and takes the next.
    // A press that comes while a control that took the run's click fades out
    // still reaches it (a double click's second click on a closing button),
    // and the run's later presses are ended. A run that has ended a press
    // ends no press after its run length, and, where a dialog took its
    // clicks or would take the press, none that comes at a reader's pace:
    // such a press is aimed, and starts a run of its own.
    // `pressTime` is when the press was made, on the input passes' clock.
    bool EndsAsDoubleClickPartner(Vector2 client, Vector2 point, double pressTime);
    // Whether a window opened over what took an earlier press (`first`)
    // since: among the widgets that would take a press at `point` now
    // (`now`, as ReceiversAt finds them), one that takes clicks anywhere was
    // not among those that would have taken the first, or, with the first's
    // front-most taker still there under the press, one that was not among
    // them and is no part of one of them, and was not shown at the first
    // press, stands in front of it.
    bool OpensSince(const PrimaryPress& first, const std::vector<const GUIWindow*>& now, Vector2 point) const;
    // The front-most of `receivers` that takes clicks only under the press.
    static const GUIWindow* FrontOf(const std::vector<const GUIWindow*>& receivers);
    // The widgets that would take a press at `point` now: those the input
    // pass's hit test finds there (only modal ones while a modal window
    // shows) and the shown ones that take clicks anywhere.
    std::vector<const GUIWindow*> ReceiversAt(Vector2 point) const;
    // Every listed widget shown now with its opacity, sorted by address.
    std::vector<ShownWidget> ShownWidgets() const;
    // The listed widget at `control`'s address; null when none is.
    const GUIWindow* FindWidget(const void* control) const;
    // Calls `visit` with each list of widgets, windows first.
    template <class Visit>
    void ForEachWidgetList(const Visit& visit) const
    {
        visit(windows);
        visit(buttons);
        visit(checkBoxes);
        visit(textLabels);
        visit(editBoxes);
        visit(sliders);
        visit(scrollAreas);
    }

    // Seconds of frame time the input passes have run; a press is placed on
    // it by when it was made.
    double inputClock = 0.0;
    PrimaryPress lastPress;

    std::unique_ptr<GUIPointerDevice> pointerDevice;
};

} // namespace VelkorEngine

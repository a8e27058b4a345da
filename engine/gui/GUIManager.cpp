#include "engine/gui/GUIManager.h"

#include "engine/core/ClickReceivers.h"
#include "engine/core/FrameTime.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUITextLabelGroupManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/input/Controls_DI8.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "engine/render/Camera.h"
#include "engine/window/Window.h"
#include "engine/window/Window_WinOS.h"
#include "platform/os/Os.h"
#include "platform/window/NativeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VelkorEngine {

namespace {

class SystemPointerDevice : public GUIPointerDevice {
public:
    bool GetClientPosition(float& x, float& y) override
    {
        if (auto* controls = dynamic_cast<Controls_DI8*>(Controls::instance)) {
            // A frame with a press or a release of the primary button is
            // judged where it happened, not where the pointer went after it
            // in the same frame.
            if (!controls->PrimaryInputPoint(x, y))
                controls->GetClientCursorPosition(x, y);
            return x >= 0.0f && y >= 0.0f;
        }
        auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
        int px = 0;
        int py = 0;
        if (window == nullptr || window->GetNativeWindow() == nullptr ||
            !window->GetNativeWindow()->PointerPosition(px, py))
            return false;
        x = float(px);
        y = float(py);
        return true;
    }

    void SetClientPosition(int32_t x, int32_t y) override
    {
        auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
        if (window != nullptr && window->GetNativeWindow() != nullptr)
            window->GetNativeWindow()->WarpPointer(x, y);
    }
};

// The visible area of the GUI camera: left, bottom, width, height.
struct Area {
    float left = 0.0f, bottom = 0.0f, width = 1.0f, height = 1.0f;
};

Area VisibleArea(const Camera* camera)
{
    Area area;
    if (camera == nullptr)
        return area;
    area.left = camera->visibleArea.left;
    area.bottom = camera->visibleArea.bottom;
    area.width = camera->visibleArea.right - camera->visibleArea.left;
    area.height = camera->visibleArea.top - camera->visibleArea.bottom;
    return area;
}

// Add 0.5 and truncate towards zero.
float RoundHalfUp(float value)
{
    return std::trunc(value + 0.5f);
}

} // namespace

std::unique_ptr<GUIPointerDevice> MakeSystemPointerDevice()
{
    return std::make_unique<SystemPointerDevice>();
}

GUIManager::GUIManager(std::unique_ptr<GUIPointerDevice> pointer)
    : pointerDevice(pointer ? std::move(pointer) : MakeSystemPointerDevice())
{
    if (CameraManager::instance != nullptr) {
        guiCamera = CameraManager::instance->CreateCamera(1);
        if (guiCamera != nullptr) {
            guiCamera->nearPlane = CameraNear;
            guiCamera->farPlane = CameraFar;
        }
    }
    fontManager = new GUIFontManager(guiCamera);
    soundManager = new GUISoundManager;

    rootWindow = CreateEmptyWindow(nullptr);
    const float d = rootWindow->depth;
    frontLayerRoot = CreateEmptyWindow(rootWindow);
    middleLayerRoot = CreateEmptyWindow(rootWindow);
    backLayerRoot = CreateEmptyWindow(rootWindow);
    frontLayerRoot->SetLayer(int32_t(std::trunc((d + 400.0f) / kGUILayerStep)));
    middleLayerRoot->SetLayer(int32_t(std::trunc((d + 250.0f) / kGUILayerStep)));
    backLayerRoot->SetLayer(int32_t(std::trunc((d + 100.0f) / kGUILayerStep)));

    defaultDescriptor = std::make_unique<ShaderDescriptor>();
    for (int i = 0; i < 2; ++i) {
        GUIWindow* bar = CreateWindow(Vector2{}, Vector2{}, nullptr, defaultDescriptor.get(), nullptr);
        bar->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
        bar->visible = false;
        bar->UpdateVisible();
        sideBars.push_back(bar);
    }

    SetVirtualSize(4.0f, 3.0f);
    cursorMoved = false;
    hardLineBreak = false;
    fallbackPosition = Vector2{FallbackPoint, FallbackPoint};
    // Before the first input pass the pointer is nowhere on the screen.
    pointerPositions.assign(PointerCount, fallbackPosition);
    labelGroupManager = new GUITextLabelGroupManager;
}

void GUIManager::ReleaseWindow(GUIWindow* window)
{
    if (window == nullptr)
        return;
    windows.Remove(window);
    RemoveModalWindow(window);
    delete window;
}

GUIManager::~GUIManager()
{
    ReleaseWindow(rootWindow);
    ReleaseWindow(frontLayerRoot);
    ReleaseWindow(middleLayerRoot);
    ReleaseWindow(backLayerRoot);
    for (GUIWindow* bar : sideBars)
        ReleaseWindow(bar);
    sideBars.clear();
    rootWindow = frontLayerRoot = middleLayerRoot = backLayerRoot = nullptr;

    // The labels outlive the group manager: they must not reach it.
    for (std::size_t i = 0; i < textLabels.Size(); ++i)
        textLabels[i]->labelGroupManager = nullptr;
    delete labelGroupManager;
    labelGroupManager = nullptr;
    delete fontManager;
    fontManager = nullptr;
    delete soundManager;
    soundManager = nullptr;
    for (std::size_t i = 0; i < buttons.Size(); ++i)
        buttons[i]->soundManager = nullptr;
    for (std::size_t i = 0; i < checkBoxes.Size(); ++i)
        checkBoxes[i]->soundManager = nullptr;
    for (std::size_t i = 0; i < sliders.Size(); ++i)
        sliders[i]->soundManager = nullptr;
    for (std::size_t i = 0; i < editBoxes.Size(); ++i) {
        editBoxes[i]->soundManager = nullptr;
        editBoxes[i]->fontManager = nullptr;
    }
    for (std::size_t i = 0; i < textLabels.Size(); ++i)
        textLabels[i]->fontManager = nullptr;
    if (guiCamera != nullptr && CameraManager::instance != nullptr)
        CameraManager::instance->DestroyCamera(guiCamera);
    guiCamera = nullptr;
    modalWindows.clear();
    // The lists are members and go in reverse order: scroll areas first,
    // plain windows last.
}

GUIWindow* GUIManager::CreateWindow(Vector2 position, Vector2 size, const Model* sourceModel,
                                    const ShaderDescriptor* descriptor, GUIWindow* parent)
{
    auto* window = new GUIWindow(guiCamera, parent, position, size, sourceModel, descriptor);
    windows.Add(window);
    return window;
}

GUIWindow* GUIManager::CreateEmptyWindow(GUIWindow* parent)
{
    return CreateWindow(Vector2{}, Vector2{}, nullptr, nullptr, parent);
}

GUIButton* GUIManager::CreateButton(Vector2 position, Vector2 size, const Model* sourceModel,
                                    const ShaderDescriptor* descriptor)
{
    auto* button = new GUIButton(sourceModel, size, soundManager, guiCamera, position, descriptor);
    buttons.Add(button);
    return button;
}

GUICheckBox* GUIManager::CreateCheckBox(Vector2 position, Vector2 size, const Model* sourceModel,
                                        const ShaderDescriptor* descriptor)
{
    auto* box = new GUICheckBox(sourceModel, size, soundManager, guiCamera, position, descriptor);
    checkBoxes.Add(box);
    return box;
}

GUITextLabel* GUIManager::CreateTextLabel(Vector2 position, Vector2 size, const Model* sourceModel,
                                          const ShaderDescriptor* descriptor, GUIWindow* parent)
{
    auto* label = new GUITextLabel(guiCamera, position, size, sourceModel, descriptor, parent, fontManager,
                                   labelGroupManager);
    label->hardLineBreak = hardLineBreak;
    label->noBreakLetters = noBreakLetters;
    textLabels.Add(label);
    return label;
}

GUITextLabel* GUIManager::CreateTextLabel(Vector2 position, Vector2 size, GUIWindow* parent)
{
    return CreateTextLabel(position, size, nullptr, nullptr, parent);
}

GUIEditBox* GUIManager::CreateEditBox(Vector2 position, Vector2 size, const Model* sourceModel,
                                      const ShaderDescriptor* descriptor, GUIWindow* parent)
{
    auto* box = new GUIEditBox(descriptor, position, soundManager, fontManager, guiCamera, size, sourceModel,
                               parent);
    box->inputLetters = inputLetters;
    editBoxes.Add(box);
    return box;
}

GUISlider* GUIManager::CreateSlider(Vector2 position, Vector2 size, const Model* sourceModel,
                                    const ShaderDescriptor* descriptor)
{
    auto* slider = new GUISlider(descriptor, sourceModel, size, soundManager, guiCamera, position);
    sliders.Add(slider);
    return slider;
}

GUIScrollArea* GUIManager::CreateScrollArea(Vector2 position, Vector2 size, const Model* sourceModel,
                                            const ShaderDescriptor* descriptor)
{
    auto* area = new GUIScrollArea(descriptor, sourceModel, size, guiCamera, position);
    scrollAreas.Add(area);
    return area;
}

void GUIManager::AddModalWindow(GUIWindow* window)
{
    if (window == nullptr)
        return;
    if (std::find(modalWindows.begin(), modalWindows.end(), window) == modalWindows.end())
        modalWindows.push_back(window);
    window->modal = true;
}

void GUIManager::RemoveModalWindow(GUIWindow* window)
{
    if (window == nullptr)
        return;
    auto found = std::find(modalWindows.begin(), modalWindows.end(), window);
    if (found == modalWindows.end())
        return;
    modalWindows.erase(found);
    window->modal = false;
}

void GUIManager::DestroyWindow(GUIWindow* window)
{
    if (window != nullptr && windows.Remove(window)) {
        RemoveModalWindow(window);
        delete window;
    }
}

void DestroyGUIWindow(GUIWindow*& window)
{
    if (GUIManager::instance != nullptr)
        GUIManager::instance->DestroyWindow(window);
    window = nullptr;
}

void GUIManager::DestroyTextLabel(GUITextLabel* label)
{
    if (label == nullptr)
        return;
    if (!label->groupName.empty() && labelGroupManager != nullptr)
        labelGroupManager->RemoveLabel(label);
    if (textLabels.Remove(label)) {
        RemoveModalWindow(label);
        delete label;
    }
}

void GUIManager::DestroyEditBox(GUIEditBox* box)
{
    if (box != nullptr && editBoxes.Remove(box)) {
        RemoveModalWindow(box);
        delete box;
    }
}

void GUIManager::GetClientSize(float& width, float& height) const
{
    const Window* window = Window::instance;
    width = window != nullptr && window->width > 0 ? float(window->width) : 1.0f;
    height = window != nullptr && window->height > 0 ? float(window->height) : 1.0f;
}

void GUIManager::SetPointerDevice(std::unique_ptr<GUIPointerDevice> pointer)
{
    pointerDevice = pointer ? std::move(pointer) : MakeSystemPointerDevice();
}

void GUIManager::SetVirtualSize(float width, float height)
{
    if (guiCamera != nullptr) {
        guiCamera->width2D = width;
        guiCamera->height2D = height;
        guiCamera->Update();
    }
    const Window* window = Window::instance;
    if (window == nullptr || window->modeHeight == 0 || sideBars.size() < 2)
        return;
    const float r = window->GetAspect();
    const float desktop = window->GetDesktopAspect();
    if (window->IsDesktopWider()) {
        const float k = desktop / r;
        const float e = width * (k - 1.0f) * 0.5f;
        sideBars[0]->SetPosition(Vector2{-e - 1.0f, 0.0f});
        sideBars[0]->SetSize(Vector2{e + 2.0f, height});
        sideBars[1]->SetPosition(Vector2{width - 1.0f, 0.0f});
        sideBars[1]->SetSize(Vector2{e + 2.0f, height});
    } else if (window->IsDesktopNarrower()) {
        const float k = r / desktop;
        const float f = height * (k - 1.0f) * 0.5f;
        sideBars[0]->SetPosition(Vector2{0.0f, -f - 1.0f});
        sideBars[0]->SetSize(Vector2{width, f + 1.0f});
        sideBars[1]->SetPosition(Vector2{0.0f, height});
        sideBars[1]->SetSize(Vector2{width, f + 1.0f});
    }
}

Vector2 GUIManager::GetCursorPosition() const
{
    return pointerPositions.empty() ? fallbackPosition : pointerPositions[0];
}

void GUIManager::SetCursorPosition(Vector2 point)
{
    const Area area = VisibleArea(guiCamera);
    float cw = 1.0f;
    float ch = 1.0f;
    GetClientSize(cw, ch);
    const float cx = std::trunc((point.x - area.left) * cw / area.width);
    const float cy = std::trunc(ch - (point.y - area.bottom) * ch / area.height - 1.0f);
    if (pointerDevice != nullptr && std::isfinite(cx) && std::isfinite(cy))
        pointerDevice->SetClientPosition(int32_t(std::clamp(cx, -1.0e6f, 1.0e6f)),
                                         int32_t(std::clamp(cy, -1.0e6f, 1.0e6f)));
    cursorMoved = true;
}

float GUIManager::GetLeft() const
{
    return guiCamera != nullptr ? guiCamera->visibleArea.left : 0.0f;
}

float GUIManager::GetRight() const
{
    return guiCamera != nullptr ? guiCamera->visibleArea.right : 0.0f;
}

void GUIManager::SetNoBreakLetters(const std::wstring& letters)
{
    noBreakLetters = letters;
    for (std::size_t i = 0; i < textLabels.Size(); ++i)
        textLabels[i]->noBreakLetters = letters;
}

void GUIManager::SetInputLetters(const std::wstring& letters)
{
    inputLetters = letters;
    for (std::size_t i = 0; i < editBoxes.Size(); ++i)
        editBoxes[i]->inputLetters = letters;
}

void GUIManager::SetHardLineBreak(bool on)
{
    hardLineBreak = on;
    for (std::size_t i = 0; i < textLabels.Size(); ++i)
        textLabels[i]->hardLineBreak = on;
}

template <class T>
void GUIManager::ProcessList(const ObjectManager<T>& list, Vector2 point)
{
    const bool anyModal = !modalWindows.empty();
    // The size is read again at every step: a widget may add or remove
    // widgets while it processes the pointer.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        T* widget = list[i];
        if (widget == nullptr)
            continue;
        if (!anyModal)
            widget->ProcessMouse(point, buttonDown, buttonPressed);
        else if (!widget->modal)
            widget->ProcessMouse(Vector2{OffscreenPoint, -OffscreenPoint}, false, false);
    }
}

void GUIManager::Update()
{
    const Window* window = Window::instance;
    const bool bars = window != nullptr && window->fullScreen && window->modeHeight != 0 &&
                      (window->IsDesktopWider() || window->IsDesktopNarrower());
    for (GUIWindow* bar : sideBars) {
        bar->visible = bars;
        bar->UpdateVisible();
        if (bar->model != nullptr)
            bar->model->SetDepth(SideBarDepth);
    }

    // Once the pointer has been in the window, a pointer the window cannot
    // place (gone outside it, or the window hidden) leaves the GUI's pointer
    // where it last was in the window, and so whatever it drags.
    float cx = lastClientPosition.x;
    float cy = lastClientPosition.y;
    if (pointerDevice != nullptr && pointerDevice->GetClientPosition(cx, cy)) {
        lastClientPosition = Vector2{cx, cy};
        clientPositionKnown = true;
    } else if (clientPositionKnown) {
        cx = lastClientPosition.x;
        cy = lastClientPosition.y;
    }
    const Area area = VisibleArea(guiCamera);
    float cw = 1.0f;
    float ch = 1.0f;
    GetClientSize(cw, ch);
    const float x = area.left + cx / cw * area.width;
    const float y = area.bottom + (ch - cy - 1.0f) / ch * area.height;
    if (pointerPositions.empty())
        pointerPositions.assign(PointerCount, fallbackPosition);
    pointerPositions[0] = Vector2{RoundHalfUp(x), RoundHalfUp(y)};

    cursorMoved = false;
    inputClock += CurrentFrameTime();
    Controls* controls = Controls::instance;
    if (controls != nullptr)
        controls->SettleEndedPress();
    buttonDown = controls != nullptr && controls->IsDown("MOUSE1");
    buttonPressed = controls != nullptr && controls->IsPressed("MOUSE1");

    const Vector2 point = pointerPositions[0];
    // A press is timed by when it was made: a slow frame takes presses made
    // well before it, and two presses that came within one frame are taken
    // in two, so the frames' clock would stretch a double click.
    double pressTime = inputClock;
    if (const uint64_t made = buttonPressed ? controls->PrimaryPressMicros() : 0; made != 0) {
        const uint64_t now = platform::os::MonotonicMicros();
        if (now > made)
            pressTime -= std::min(double(now - made) * 1e-6, inputClock);
    }
    WatchLastPress();
    if (buttonPressed && EndsAsDoubleClickPartner(lastClientPosition, point, pressTime)) {
        controls->EndPrimaryPress();
        buttonDown = false;
        buttonPressed = false;
    }
    ProcessList(windows, point);
    ProcessList(buttons, point);
    ProcessList(checkBoxes, point);
    ProcessList(textLabels, point);
    ProcessList(editBoxes, point);
    ProcessList(sliders, point);
    ProcessList(scrollAreas, point);
    for (std::size_t i = 0; i < modalWindows.size(); ++i)
        modalWindows[i]->ProcessMouse(point, buttonDown, buttonPressed);
}

namespace {

// How far a widget's opacity may fall from the most it has been before it
// counts as fading out: a fade of a quarter second falls by more in one
// frame.
constexpr float kFadingOut = 0.02f;
// How long (seconds) after it was made a press may still wait to be taken.
constexpr double kLatePress = 2.0;

} // namespace

void GUIManager::WatchLastPress()
{
    PrimaryPress& press = lastPress;
    if (!press.valid)
        return;
    // A press made within the double-click time may be taken frames later
    // (a slow frame's presses, a button's transitions one a frame), so the
    // run is watched for a while longer by the frames' clock.
    if (inputClock - press.time > DoubleClickTime + kLatePress) {
        press = PrimaryPress{};
        return;
    }
    // A run that has acted ends its later presses whatever happens now.
    if (press.ended)
        return;
    const uint64_t count = ClickReceivers::Count();
    for (; press.notesRead < count; ++press.notesRead) {
        const ClickReceiver* note = ClickReceivers::Get(press.notesRead);
        if (note == nullptr)
            continue;
        press.taken = true;
        // Only the widgets the manager lists are watched: a receiver may be
        // anything (a scene, a dialog).
        const GUIWindow* widget = FindWidget(note->control);
        const bool known = std::any_of(press.takers.begin(), press.takers.end(),
                                       [widget](const Taker& taker) { return taker.widget == widget; });
        if (widget == nullptr || known)
            continue;
        // How opaque it was at the press: its fade may have begun since.
        float alpha = widget->effectiveAlpha;
        const auto shown = std::lower_bound(press.shown.begin(), press.shown.end(), ShownWidget{widget, 0.0f});
        if (shown != press.shown.end() && shown->widget == widget)
            alpha = std::max(alpha, shown->alpha);
        press.takers.push_back(
            Taker{widget, widget->TakesPointerAt(press.point), press.point, alpha, widget->takesClicksAnywhere});
    }
    // A widget that took a click where it was pressed must still be there;
    // one that took it from anywhere must still show. A window that takes
    // clicks anywhere (a dialog moving on to its next line) stays while it
    // does, though it fades between its lines; any other that fades from
    // the most it has shown since is going.
    for (std::size_t i = 0; i < press.takers.size() && !press.spent; ++i) {
        Taker& taker = press.takers[i];
        const GUIWindow* widget = taker.widget;
        if (FindWidget(widget) == nullptr) {
            press.spent = true;
            continue;
        }
        if (widget->takesClicksAnywhere) {
            press.spent = !widget->effectiveVisible || !widget->effectiveEnabled;
            continue;
        }
        if (taker.underPress)
            press.spent = !widget->TakesPointerAt(taker.point);
        else
            press.spent = !widget->effectiveVisible || !widget->effectiveEnabled ||
                          widget->effectiveAlpha < kGUIAlphaThreshold;
        taker.peakAlpha = std::max(taker.peakAlpha, widget->effectiveAlpha);
        if (widget->effectiveAlpha < taker.peakAlpha - kFadingOut)
            press.going = true;
    }
}

bool GUIManager::EndsAsDoubleClickPartner(Vector2 client, Vector2 point, double pressTime)
{
    PrimaryPress& run = lastPress;
    std::vector<const GUIWindow*> now = ReceiversAt(point);
    // A press joins the run when it comes within the double-click time of
    // the run's last press and within the run distance of its first press:
    // the window the run opened or closed lies at that spot, and a hand
    // that has moved further from it is aiming at something else, however
    // small the steps that took it there. A run that has ended a press does
    // not go on without end while clicks keep coming: not past its run
    // length, and, where a dialog is concerned (one the run opened would
    // take the press, or one took the run's clicks), not past a press that
    // comes at a reader's pace, which moves the dialog on, or, after its
    // last line, reaches what lies there.
    const double gap = std::max(0.0, pressTime - run.time);
    bool inRun = run.valid && gap <= DoubleClickTime && std::fabs(client.x - run.origin.x) <= RunDistance &&
                 std::fabs(client.y - run.origin.y) <= RunDistance;
    // A run whose presses nothing took acted on nothing: the next press is
    // aimed anew, whatever has come under it since.
    if (inRun && !run.ended && !run.taken)
        inRun = false;
    if (inRun && run.ended) {
        auto dialog = [](const GUIWindow* widget) { return widget->takesClicksAnywhere; };
        const bool reading =
            gap >= ReadingPace &&
            (std::any_of(now.begin(), now.end(), dialog) ||
             std::any_of(run.takers.begin(), run.takers.end(), [](const Taker& taker) { return taker.dialog; }));
        inRun = pressTime - run.countedAt <= RunLength && !reading;
    }
    if (inRun) {
        run.time = std::max(run.time, pressTime);
        // Once one press of the run has been ended, the run is one gesture
        // that has acted: every later press of it is ended too, so that
        // neither a third nor a fourth quick click reaches what the
        // counting click uncovered or the window it opened.
        if (run.ended)
            return true;
        // What took the run's clicks still there takes this press as it
        // took them; gone, this press would land on what a click uncovered
        // or what came after, which the player never aimed at. A counting
        // click that no widget took (a logo skipped by a click anywhere, a
        // scene's click on itself) leaves the press as it is, unless a
        // window opened since under it: a window the counting click opened
        // takes nothing from the run, which the player aimed at what opened
        // it.
        if (run.spent || OpensSince(run, now, point)) {
            run.ended = true;
            return true;
        }
        // A control fading out with its window still takes this press, the
        // second of a double click, as it took the first; the window has
        // closed, and no later press of the run reaches what it uncovers.
        if (run.going) {
            run.ended = true;
            return false;
        }
    } else {
        run = PrimaryPress{};
        run.valid = true;
        run.origin = client;
        run.notesRead = ClickReceivers::Count();
    }
    // The press counts and anchors the run from here on: every click of a
    // run that has opened and closed nothing counts, as each of them is
    // judged against the one before it, while the widgets that took the
    // earlier ones are still watched.
    run.time = std::max(run.time, pressTime);
    run.countedAt = run.time;
    run.point = point;
    run.receivers = std::move(now);
    run.front = FrontOf(run.receivers);
    run.shown = ShownWidgets();
    return false;
}

const GUIWindow* GUIManager::FrontOf(const std::vector<const GUIWindow*>& receivers)
{
    const GUIWindow* front = nullptr;
    for (const GUIWindow* widget : receivers)
        if (!widget->takesClicksAnywhere && (front == nullptr || widget->depth < front->depth))
            front = widget;
    return front;
}

bool GUIManager::OpensSince(const PrimaryPress& first, const std::vector<const GUIWindow*>& now, Vector2 point) const
{
    const std::vector<const GUIWindow*>& before = first.receivers;
    auto was = [&before](const GUIWindow* widget) {
        return widget != nullptr && std::find(before.begin(), before.end(), widget) != before.end();
    };
    // A window that takes clicks anywhere (a dialog) would take this press
    // wherever it lands.
    for (const GUIWindow* widget : now)
        if (widget->takesClicksAnywhere && !was(widget))
            return true;
    // What would have taken the first press under it, still there and still
    // under it, now covered: a widget that was not there (or could take no
    // click) then stands in front of it and is no part of a widget that was.
    // A first press that nothing would have taken, or whose taker has gone
    // or moved since (which the closing rule judges), opened nothing over it.
    // What took the first click under it is what the player aimed at: an
    // empty holder spanning it in front (a frame a game is drawn into) may
    // lie under the press as well, and the window opened inside it is no
    // part of what was pressed.
    const GUIWindow* taker = first.front;
    const GUIWindow* aimed = nullptr;
    for (const Taker& took : first.takers)
        if (took.underPress && FindWidget(took.widget) != nullptr &&
            (aimed == nullptr || took.widget->depth < aimed->depth))
            aimed = took.widget;
    if (aimed != nullptr)
        taker = aimed;
    if (taker == nullptr || FindWidget(taker) == nullptr || !taker->TakesPointerAt(point))
        return false;
    // A part of the taker (an item put back into the slot clicked) opens
    // nothing over it.
    auto partOfTaker = [taker](const GUIWindow* widget) {
        for (const GUIWindow* up = widget->parent; up != nullptr; up = up->parent)
            if (up == taker)
                return true;
        return false;
    };
    // A widget that was shown then and has only come under the press since
    // (a slot of a strip scrolling under it) opened nothing either.
    auto wasShown = [&first](const GUIWindow* widget) {
        return std::binary_search(first.shown.begin(), first.shown.end(), ShownWidget{widget, 0.0f});
    };
    for (const GUIWindow* widget : now)
        if (!widget->takesClicksAnywhere && widget->depth < taker->depth && !was(widget) && !was(widget->parent) &&
            !partOfTaker(widget) && !wasShown(widget))
            return true;
    return false;
}

std::vector<GUIManager::ShownWidget> GUIManager::ShownWidgets() const
{
    std::vector<ShownWidget> shown;
    auto look = [&shown](const auto& list) {
        for (std::size_t i = 0; i < list.Size(); ++i) {
            const GUIWindow* widget = list[i];
            if (widget != nullptr && widget->effectiveVisible && widget->effectiveEnabled &&
                widget->effectiveAlpha >= kGUIAlphaThreshold)
                shown.push_back(ShownWidget{widget, widget->effectiveAlpha});
        }
    };
    ForEachWidgetList(look);
    std::sort(shown.begin(), shown.end());
    return shown;
}

std::vector<const GUIWindow*> GUIManager::ReceiversAt(Vector2 point) const
{
    std::vector<const GUIWindow*> found;
    const bool anyModal = !modalWindows.empty();
    auto look = [&](const auto& list) {
        for (std::size_t i = 0; i < list.Size(); ++i) {
            const GUIWindow* widget = list[i];
            if (widget == nullptr || (anyModal && !widget->modal))
                continue;
            const bool shown = widget->effectiveVisible && widget->effectiveEnabled;
            if (widget->TakesPointerAt(point) || (widget->takesClicksAnywhere && shown))
                found.push_back(widget);
        }
    };
    ForEachWidgetList(look);
    return found;
}

const GUIWindow* GUIManager::FindWidget(const void* control) const
{
    const GUIWindow* found = nullptr;
    auto look = [control, &found](const auto& list) {
        for (std::size_t i = 0; i < list.Size() && found == nullptr; ++i)
            if (static_cast<const void*>(static_cast<const GUIWindow*>(list[i])) == control)
                found = list[i];
    };
    ForEachWidgetList(look);
    return found;
}

void GUIManager::Refresh()
{
    for (std::size_t i = 0; i < windows.Size(); ++i)
        if (windows[i]->effectiveVisible)
            windows[i]->UpdateModel();
    for (std::size_t i = 0; i < buttons.Size(); ++i)
        buttons[i]->Refresh();
    for (std::size_t i = 0; i < checkBoxes.Size(); ++i)
        checkBoxes[i]->Refresh();
    for (std::size_t i = 0; i < textLabels.Size(); ++i)
        textLabels[i]->Refresh();
    for (std::size_t i = 0; i < editBoxes.Size(); ++i)
        editBoxes[i]->Refresh();
    for (std::size_t i = 0; i < sliders.Size(); ++i)
        sliders[i]->Refresh();
    for (std::size_t i = 0; i < scrollAreas.Size(); ++i)
        if (scrollAreas[i]->effectiveVisible)
            scrollAreas[i]->UpdateModel();
}

} // namespace VelkorEngine

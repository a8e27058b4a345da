/*
 * Draws a pupil picture that circles a fixed centre and points toward the cursor. Update drives
 * everything: the first update with the layer shown creates the pupil window, later ones move it,
 * and a hidden layer releases it, so showing the layer again reloads the picture and measures the
 * centre anew.
 */
#include "scene_tools/player/Eye.h"

#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/images/Image.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "scene_tools/player/SceneLayer.h"

#include <cmath>
#include <cstdlib>

namespace SceneTools {

using VelkorEngine::Vector2;

// The pupil picture is read from its file, not from the resource catalogue.
Eye::Eye(SceneLayer* layer, const GameTools::DataKeeper*)
{
    layerWindow = layer ? layer->GetWindow() : nullptr;
    const XMLNodeA* element = layer ? layer->GetElement() : nullptr;
    const char* file = element ? element->GetAttribute("image") : nullptr;
    if (file == nullptr || *file == '\0')
        VelkorEngine::RaiseFatal(L"Eye images incorrect!");
    imageFile = file;
    if (const char* r = element->GetAttribute("radius"))
        radius = static_cast<float>(std::atof(r));
}

Eye::~Eye()
{
    Release();
}

void Eye::Release()
{
    // Update calls this on every hidden frame and the destructor calls it too, so it also runs
    // when nothing has been created.
    VelkorEngine::DestroyGUIWindow(pupilWindow);
    image.reset();
    created = false;
}

Vector2 Eye::PupilPosition(Vector2 cursor, Vector2 home, float radius, float width, float height)
{
    // Only the cursor's direction counts, not its distance. With home (100, 100), cursor (200,
    // 100), radius 10 and an 8 by 8 picture the angle is 0 and the result (6, -4), the top left
    // corner relative to the centre. A cursor exactly on home also gives angle 0.
    const float angle = std::atan2(cursor.y - home.y, cursor.x - home.x);
    return Vector2{std::cos(angle) * radius - width / 2.0f, std::sin(angle) * radius - height / 2.0f};
}

void Eye::Create()
{
    using namespace VelkorEngine;
    GUIManager* gui = GUIManager::instance;
    ShaderManager* shaders = ShaderManager::instance;
    // Returning here leaves created false, so the next shown update tries again.
    if (gui == nullptr || shaders == nullptr || shaders->GetTextureManager() == nullptr)
        return;
    image = std::make_unique<Image>();
    if (!image->Load(imageFile, true))
        RaiseFatal(L"Eye image not found!");
    // The size is copied out because image is handed over below, while Update needs the size every
    // frame.
    imageWidth = static_cast<float>(image->width);
    imageHeight = static_cast<float>(image->height);
    const ShaderDescriptor empty;
    pupilWindow = gui->CreateWindow(Vector2{0.0f, 0.0f}, Vector2{imageWidth, imageHeight}, nullptr, &empty,
                                    layerWindow);
    pupilWindow->visible = true;
    pupilWindow->UpdateVisible();
    // The texture manager takes the picture.
    Texture2D* texture = shaders->GetTextureManager()->GetTextureFromImage(imageFile, std::move(image), false, false);
    SetWindowTexture(pupilWindow, imageFile, texture);
    pupilWindow->SetSize(Vector2{imageWidth, imageHeight});
    const Vector2 parent = pupilWindow->GetParentPosition();
    // Measured once, before Update first moves the pupil; taking it later would mix the pupil's
    // own offset into the centre.
    home = Vector2{pupilWindow->position.x + parent.x, pupilWindow->position.y + parent.y};
    created = true;
}

void Eye::Update(bool)
{
    if (!IsEffectWindowShown(layerWindow)) {
        Release();
        return;
    }
    if (!created)
        Create();
    if (!created || VelkorEngine::GUIManager::instance == nullptr)
        return;
    const Vector2 cursor = VelkorEngine::GUIManager::instance->GetCursorPosition();
    pupilWindow->SetPosition(PupilPosition(cursor, home, radius, imageWidth, imageHeight));
}

} // namespace SceneTools

/*
 * Keeps named sets of interface sounds and plays them through the engine's sound manager. AddSound
 * loads a file and appends it to the variants of its name, Play steps through those variants in
 * turn, and the destructor hands the sounds back and frees the records.
 */
#include "engine/gui/GUISoundManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/sound/SoundManager.h"

namespace VelkorEngine {

GUISoundManager::~GUISoundManager()
{
    for (auto& [name, variants] : sounds) {
        if (SoundManager::instance != nullptr)
            for (Sound* sound : variants->sounds)
                SoundManager::instance->DestroySound(sound);
        delete variants;
    }
    sounds.clear();
}

void GUISoundManager::AddSound(const std::string& name, const std::string& path, bool loadAsSample)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr || name.empty() || path.empty())
        return;
    Sound* sound = nullptr;
    try {
        sound = manager->CreateSound(path, loadAsSample, 0);
    } catch (const Error& error) {
        LogErrorW(error.message);
        return;
    }
    // A name whose sounds all failed never gets a record, so Play never
    // meets a record without variants.
    if (sound == nullptr)
        return;
    // A new name gets a null entry here, and the reference lets the following lines fill it in
    // place.
    GUISoundVariants*& variants = sounds[name];
    if (variants == nullptr)
        variants = new GUISoundVariants;
    variants->sounds.push_back(sound);
}

void GUISoundManager::Play(const std::string& name)
{
    SoundManager* manager = SoundManager::instance;
    if (manager == nullptr)
        return;
    auto found = sounds.find(name);
    if (found == sounds.end() || found->second->sounds.empty())
        return;
    GUISoundVariants& variants = *found->second;
    // The step comes before the play, so with three variants the order is 1, 2, 0, 1; a single
    // variant wraps back to 0 each time.
    variants.index += 1;
    if (variants.index < 0 || std::size_t(variants.index) >= variants.sounds.size())
        variants.index = 0;
    manager->Play(variants.sounds[std::size_t(variants.index)], false);
}

} // namespace VelkorEngine

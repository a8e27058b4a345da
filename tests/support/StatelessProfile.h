#pragma once
// The smallest concrete player profile, which keeps no scene states, and a
// profile list that makes profiles of a given type.
#include "game_framework/ProfileBase.h"
#include "game_framework/ProfileManagerBase.h"

#include <cstdint>
#include <string>

namespace testsupport {

class StatelessProfile : public GameFramework::ProfileBase {
public:
    using ProfileBase::ProfileBase;
    void SaveSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void LoadSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void StoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void RestoreSceneState(SceneTools::ScenePlayer*, const std::string&) override {}
    void FlushSceneStates() override {}
};

template <class Profile>
class ProfileListOf : public GameFramework::ProfileManagerBase {
public:
    using ProfileManagerBase::ProfileManagerBase;
    GameFramework::ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) override
    {
        return new Profile(baseFolder, mode, name);
    }
};

} // namespace testsupport

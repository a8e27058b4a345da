/*
 * Casts the manager's active profile to ShellProfile at run time, giving null when there is none.
 */
#include "game/shell/ShellProfile.h"

#include "game_framework/ProfileManagerBase.h"

namespace TheGame {

ShellProfile* ShellProfile::Active(const GameFramework::ProfileManagerBase* profiles)
{
    if (profiles == nullptr)
        return nullptr;
    return dynamic_cast<ShellProfile*>(profiles->GetActiveProfile());
}

} // namespace TheGame

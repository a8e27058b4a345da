#include "game_tools/registry/RegistryValues.h"

#include "engine/core/Helpers.h"
#include "platform/registry/Registry.h"

namespace GameTools {

bool ReadRegistryString(int32_t rootKind, const std::wstring& subKey, const std::wstring& valueName,
                        std::wstring& output)
{
    using platform::registry::Scope;
    Scope scope = Scope::User;
    switch (rootKind) {
    case kRegistryClassesRoot:
    case kRegistryCurrentConfig:
    case kRegistryLocalMachine:
        scope = Scope::Machine;
        break;
    default:
        scope = Scope::User;
        break;
    }

    platform::registry::Value value;
    if (!platform::registry::ReadValue(scope, VelkorEngine::WideToUtf8(subKey), VelkorEngine::WideToUtf8(valueName),
                                       value))
        return false;
    if (value.kind != platform::registry::ValueKind::String)
        return false;

    // The stored units as the query would deliver them: the text, and its
    // terminator when it has one. More than the buffer holds fails the query.
    std::wstring units = VelkorEngine::Utf8ToWide(value.data);
    if (value.terminated)
        units.push_back(L'\0');
    if (units.size() * 2 > kRegistryValueBufferBytes)
        return false;

    // The text ends at the first zero unit, or with the value's size when it
    // has none.
    const std::size_t zero = units.find(L'\0');
    output = units.substr(0, zero == std::wstring::npos ? units.size() : zero);
    return true;
}

} // namespace GameTools

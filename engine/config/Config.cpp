/*
 * Keeps named settings whose values live in variables elsewhere, and moves them to and from text.
 * RegisterVariable ties a name to its storage; nearly all text then goes through ExecuteLine or
 * ResetToDefault into SetValueText, which converts it by type and applies the range. Load resets
 * everything and runs the file line by line, holding back lines whose names are not registered
 * yet. Owners may write their storage directly, so Update polls watched entries for changes, and
 * EndFrame clears the marks. Storage must outlive its registration or be released through
 * DetachVariable first.
 */
#include "engine/config/Config.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileTextual.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace VelkorEngine {
namespace {

std::string LowerName(const std::string& name)
{
    return ToLowerCopy(name);
}

// The configuration file is read and written on the disk only, through the
// file manager when there is one.
std::wstring ResolvedPath(const std::wstring& path)
{
    if (FileManager::instance != nullptr)
        return FileManager::instance->ResolvePath(path);
    return path;
}

// atoi's reading of a whole number, wide enough to tell a number beyond
// 32 bits from the 32-bit limit itself (saturating far beyond).
int64_t WideInteger(const std::string& text)
{
    // Reading stops at the first character that is not a digit, so 12abc gives 12 and text without
    // digits gives 0. Capping after each digit keeps the multiplication far from 64-bit overflow,
    // and the cap of 2^40 still lies outside the 32-bit range, so Bounded can recognise it as too
    // large.
    const char* p = text.c_str();
    while (IsSpaceChar(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    int64_t value = 0;
    constexpr int64_t Limit = int64_t(1) << 40;
    while (*p >= '0' && *p <= '9') {
        value = std::min(value * 10 + (*p++ - '0'), Limit);
    }
    return negative ? -value : value;
}

} // namespace

Config::Config(const std::wstring& folder, const std::wstring& name, bool forceVideo, const std::string& videoMode,
               bool forceFull, bool fullScreenDefault)
{
    std::wstring fileName = name.empty() ? std::wstring(L"Velkor Engine") : name;
    // Folder data and name game give data\game.ini; without a folder the path is just the file
    // name.
    iniPath = folder.empty() ? fileName + L".ini" : folder + L"\\" + fileName + L".ini";
    forceVideoMode = forceVideo && !videoMode.empty();
    forceFullScreen = forceFull;

    // Registration also writes each default into its storage, so the settings hold usable values
    // before Load is called. Commands have no storage; they are requested and polled through their
    // state.
    RegisterVariable("", "reset_config", ConfigCommand, false, nullptr, false);
    RegisterVariable(fullScreenDefault ? "1" : "0", "v_fullscreen", ConfigBool, true, &fullScreen, false);
    RegisterVariable("1", "v_vsync", ConfigBool, true, &vsync, false);
    RegisterVariable("1.0", "v_brightness", ConfigFloat, true, &brightness, false);
    RegisterVariable("1.0", "v_contrast", ConfigFloat, true, &contrast, false);
    RegisterVariable("1.0", "v_gamma", ConfigFloat, true, &gamma, false);
    RegisterVariable("", "v_window_change_mode", ConfigCommand, false, nullptr, false);
    RegisterVariable("1", "r_use_mip_mapping", ConfigBool, true, &useMipMapping, false);
    RegisterVariable("0", "r_show_octree_nodes", ConfigBool, true, &showOctreeNodes, false);
    RegisterVariable("0", "r_show_faces_edges", ConfigBool, true, &showFacesEdges, false);
    RegisterVariable("0", "r_show_faces_normals", ConfigBool, true, &showFacesNormals, false);
    RegisterVariable("0", "r_show_mip_maps", ConfigBool, true, &showMipMaps, false);
    RegisterVariable("1", "r_texture_anisotropy", ConfigInt, true, &textureAnisotropy, false);
    RegisterVariable("0", "c_invert_mouse", ConfigBool, true, &invertMouse, false);
    RegisterVariable("", "sc_take_screenshot", ConfigCommand, false, nullptr, false);
    RegisterVariable("", "sc_take_screenshot_tga", ConfigCommand, false, nullptr, false);
    RegisterVariable("", "sc_take_screenshot_jpg", ConfigCommand, false, nullptr, false);
    RegisterVariable("0", "sc_take_screenshot_format", ConfigInt, true, &screenshotFormat, false);
    RegisterVariable("", "sc_start_movie_record", ConfigCommand, false, nullptr, false);
    RegisterVariable("", "sc_stop_movie_record", ConfigCommand, false, nullptr, false);
    RegisterVariable("", "exit", ConfigCommand, false, nullptr, false);
    // Limits frames to the display's refresh; off only for measurements.
    RegisterVariable("1", "v_limit_frame_rate", ConfigBool, true, &limitFrameRate, false);

    // Ranges come after the registrations because SetRange ignores names it cannot find.
    SetRange("v_brightness", 0.0, 2.0);
    SetRange("v_contrast", 0.0, 2.0);
    SetRange("v_gamma", 0.1, 5.0);
    // The render system lowers the anisotropy further to what its device
    // offers; below 1 there is no filtering to ask for.
    SetRange("r_texture_anisotropy", 1.0, double(std::numeric_limits<int32_t>::max()));
    // The two screenshot formats, TGA and JPG.
    SetRange("sc_take_screenshot_format", 0.0, 1.0);
}

Config::~Config() = default;

ConfigVariable* Config::FindEntry(const std::string& lowerName) const
{
    // Expects a name that is already lower case. Detached entries are returned too, so callers
    // have to check the flag themselves before touching storage.
    auto it = variables.find(lowerName);
    return it == variables.end() ? nullptr : it->second.get();
}

const ConfigVariable* Config::Find(const std::string& name) const
{
    return FindEntry(LowerName(name));
}

void Config::RegisterVariable(const std::string& defaultText, const std::string& name, int32_t type, bool saved,
                              void* storage, bool watch)
{
    std::string key = LowerName(name);
    // Registering a detached name again attaches the new storage and restores the kept value.
    // Type, default and saved flag stay as first registered, so the new storage must have the same
    // type. The detached flag is cleared before SetValueText, which would otherwise ignore the
    // entry. A name still attached keeps its first storage.
    if (ConfigVariable* entry = FindEntry(key)) {
        if (entry->detached) {
            entry->storage = storage;
            entry->detached = false;
            entry->changed = entry->watch;
            SetValueText(key, entry->keptText);
        }
        return;
    }
    if (type < ConfigInt || type > ConfigCommand)
        return;

    auto entry = std::make_unique<ConfigVariable>();
    entry->type = type;
    entry->saved = saved;
    entry->storage = type == ConfigCommand ? nullptr : storage;
    entry->defaultText = defaultText;
    // For a command, 1 means idle and 0 means requested and not yet handled.
    entry->commandState = type == ConfigCommand ? 1 : 0;
    entry->watch = watch;
    // A watched variable starts out as changed, so its first value is reported like a later
    // change.
    entry->changed = watch;
    variables.emplace(key, std::move(entry));
    // The entry has to be in the map by now, because the reset looks it up by name.
    ResetToDefault(key);

    // A line that Load read before this name existed is applied now, after the default, so the
    // file's value wins. The text is copied first because erasing the element destroys it.
    auto pending = pendingLines.find(key);
    if (pending != pendingLines.end()) {
        std::string line = pending->second;
        pendingLines.erase(pending);
        ExecuteLine(line);
    }
}

void Config::DetachVariable(const std::string& name)
{
    std::string key = LowerName(name);
    ConfigVariable* entry = FindEntry(key);
    if (entry == nullptr || entry->detached)
        return;
    // The text must be fetched while the storage is still attached; once the flag is set,
    // GetValueText returns the kept text instead.
    entry->keptText = GetValueText(key);
    entry->detached = true;
    entry->storage = nullptr;
}

int32_t Config::ExecuteLine(const std::string& line, std::string* outName)
{
    if (outName != nullptr)
        outName->clear();
    std::string text = line;
    TrimLeft(text);
    TrimRight(text);
    TrimLeftChar('\\', text);
    // Two spaces in a row are dropped as a pair (not collapsed to one).
    RemoveAll(text, "  ");
    if (text.empty())
        return ConfigLineEmpty;

    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && !IsSpaceChar(text[nameEnd]) && text[nameEnd] != '\\')
        ++nameEnd;
    std::string name = LowerName(text.substr(0, nameEnd));
    if (outName != nullptr)
        *outName = name;

    ConfigVariable* entry = FindEntry(name);
    if (entry == nullptr || entry->detached)
        return ConfigLineUnknownName;
    // Anything after a command's name is ignored. The request stays at 0 until a poller sets it
    // back, as Update does for reset_config.
    if (entry->type == ConfigCommand) {
        entry->commandState = 0;
        return ConfigLineApplied;
    }

    std::string value = text.substr(nameEnd);
    std::size_t comment = value.find("\\\\");
    if (comment != std::string::npos)
        value.resize(comment);
    TrimLeft(value);
    TrimRight(value);
    // A name without a value leaves the variable as it was.
    if (value.empty())
        return ConfigLineNoValue;
    SetValueText(name, value);
    return ConfigLineApplied;
}

void Config::SetRange(const std::string& name, double minimum, double maximum)
{
    std::string key = LowerName(name);
    ConfigVariable* entry = FindEntry(key);
    if (entry == nullptr || (entry->type != ConfigInt && entry->type != ConfigFloat))
        return;
    entry->bounded = true;
    entry->minimum = minimum;
    entry->maximum = maximum;
    // The current value is written back through SetValueText so that the new range takes effect at
    // once. A detached entry is bounded when it is attached again.
    if (!entry->detached && entry->storage != nullptr)
        SetValueText(key, GetValueText(key));
}

double Config::Bounded(const std::string& name, const ConfigVariable& entry, const std::string& text) const
{
    double value = entry.type == ConfigInt ? static_cast<double>(WideInteger(text)) : AtoF(text);
    // Tested after narrowing to float, because 1e50 is finite as a double but infinite in the
    // storage. If the default is not finite either, the value becomes 0.
    if (entry.type == ConfigFloat && !std::isfinite(static_cast<float>(value))) {
        double fallback = AtoF(entry.defaultText);
        LogWarningW(L"Setting '" + ToWide(name) + L"': '" + ToWide(text.substr(0, 64)) +
                    L"' is not a number, the default '" + ToWide(entry.defaultText) + L"' is used");
        value = std::isfinite(fallback) ? fallback : 0.0;
    }
    // Without a range the limits are infinite, so a float passes unchanged; whole numbers are
    // still narrowed below.
    double minimum = entry.bounded ? entry.minimum : -HUGE_VAL;
    double maximum = entry.bounded ? entry.maximum : HUGE_VAL;
    // Whole numbers are also held to what their 32-bit storage holds.
    const bool whole = entry.type == ConfigInt;
    if (whole) {
        minimum = std::max(minimum, double(std::numeric_limits<int32_t>::min()));
        maximum = std::min(maximum, double(std::numeric_limits<int32_t>::max()));
    }
    // With the range 0.1 to 5 for v_gamma, 9 becomes 5 and 0 becomes 0.1. The warning appears only
    // when the value was altered.
    double bounded = value < minimum ? minimum : (value > maximum ? maximum : value);
    if (bounded != value) {
        auto number = [whole](double shown) {
            return whole ? ToWide(std::to_string(static_cast<int64_t>(shown)))
                         : ToWide(FloatToString(static_cast<float>(shown), 4));
        };
        LogWarningW(L"Setting '" + ToWide(name) + L"': " + ToWide(text.substr(0, 64)) + L" is out of range [" +
                    number(minimum) + L", " + number(maximum) + L"], " + number(bounded) + L" is used");
    }
    return bounded;
}

void Config::SetValueText(const std::string& name, const std::string& text)
{
    ConfigVariable* entry = FindEntry(LowerName(name));
    // Detached entries are skipped, so a reset does not disturb their kept text. Commands stop
    // here as well, since their storage is null. For the rest, the cast below trusts the
    // registered type to match the storage.
    if (entry == nullptr || entry->detached || entry->storage == nullptr)
        return;
    switch (entry->type) {
    case ConfigInt:
        *static_cast<int32_t*>(entry->storage) = static_cast<int32_t>(Bounded(LowerName(name), *entry, text));
        break;
    case ConfigFloat:
        *static_cast<float*>(entry->storage) = static_cast<float>(Bounded(LowerName(name), *entry, text));
        break;
    // Any nonzero number counts as true, and GetValueText later writes it back as 1.
    case ConfigBool: *static_cast<bool*>(entry->storage) = AtoI(text) != 0; break;
    case ConfigString: *static_cast<std::string*>(entry->storage) = text; break;
    default: break;
    }
}

std::string Config::GetValueText(const std::string& name) const
{
    const ConfigVariable* entry = FindEntry(LowerName(name));
    if (entry == nullptr)
        return std::string();
    // Must precede the storage test: a detached entry has null storage but still has a value to
    // report.
    if (entry->detached)
        return entry->keptText;
    if (entry->storage == nullptr)
        return std::string();
    switch (entry->type) {
    case ConfigInt: return IntToString(*static_cast<const int32_t*>(entry->storage));
    case ConfigFloat: return FloatToString(*static_cast<const float*>(entry->storage), 6);
    case ConfigBool: return *static_cast<const bool*>(entry->storage) ? "1" : "0";
    case ConfigString: return *static_cast<const std::string*>(entry->storage);
    default: return std::string();
    }
}

std::string Config::GetDefaultText(const std::string& name) const
{
    const ConfigVariable* entry = FindEntry(LowerName(name));
    return entry == nullptr ? std::string() : entry->defaultText;
}

void Config::ResetToDefault(const std::string& name)
{
    std::string key = LowerName(name);
    ConfigVariable* entry = FindEntry(key);
    if (entry == nullptr || entry->detached)
        return;
    SetValueText(key, entry->defaultText);
    // Resetting a command cancels a request that nobody has handled yet.
    entry->commandState = entry->type == ConfigCommand ? 1 : 0;
}

void Config::SetCommandState(const std::string& name, uint8_t state)
{
    ConfigVariable* entry = FindEntry(LowerName(name));
    if (entry != nullptr && !entry->detached)
        entry->commandState = state;
}

uint8_t Config::GetCommandState(const std::string& name) const
{
    const ConfigVariable* entry = FindEntry(LowerName(name));
    // An unknown name reads as 0, the same value as a requested command, so callers should ask
    // only about registered commands.
    if (entry == nullptr || entry->detached)
        return 0;
    return entry->commandState;
}

bool Config::IsChanged(const std::string& name) const
{
    const ConfigVariable* entry = FindEntry(LowerName(name));
    return entry != nullptr && entry->changed;
}

void Config::GetVariableNames(std::vector<std::string>& out) const
{
    out.clear();
    for (const auto& [name, entry] : variables)
        if (!entry->detached)
            out.push_back(name);
}

void Config::ResetAll()
{
    for (const auto& item : variables)
        ResetToDefault(item.first);
}

void Config::Load()
{
    // Starting from the defaults means that a missing file, or a name absent from it, leaves the
    // default in place.
    ResetAll();
    pendingLines.clear();

    std::error_code error;
    std::filesystem::path osPath(ToOsPath(ResolvedPath(iniPath)));
    // The error-code overloads report failure through their result instead of throwing, so an
    // unreadable path counts as no file.
    if (FileManager::instance != nullptr && std::filesystem::exists(osPath, error) &&
        !std::filesystem::is_directory(osPath, error)) {
        try {
            std::unique_ptr<FileTextual> file = FileManager::instance->OpenDiskTextFile(iniPath, 0, 0, false);
            std::string line;
            for (;;) {
                line.clear();
                if (!file->ReadLine(line))
                    break;
                if (line.size() > MaxLineLength) {
                    LogWarningW(L"Configuration file '" + iniPath + L"': a line of " +
                                UIntToWString(static_cast<uint32_t>(line.size())) + L" characters is ignored");
                    continue;
                }
                std::string name;
                // A name unknown now may be registered later, so its whole line is kept for
                // RegisterVariable to run.
                if (ExecuteLine(line, &name) == ConfigLineUnknownName)
                    pendingLines.emplace(name, line);
            }
        } catch (const FileError&) {
            // What was applied so far stays; the rest keeps its defaults.
        }
    }

    // Done after the file has been read, so that the forced defaults replace whatever it said.
    // ResetToDefault does nothing for a name that is not registered.
    if (forceVideoMode)
        ResetToDefault("v_mode");
    if (forceFullScreen)
        ResetToDefault("v_fullscreen");
}

void Config::Save()
{
    if (FileManager::instance == nullptr) {
        LogErrorW(L"Failed to open '" + iniPath + L"' file");
        return;
    }
    try {
        // The file manager writes to a temporary file beside the old one and
        // renames it into place on Commit, so a failed save never leaves a
        // half-written configuration behind.
        std::unique_ptr<FileTextual> file = FileManager::instance->OpenDiskTextFile(iniPath, 1, 0, false);
        for (const auto& [name, entry] : variables) {
            // Detached entries are not skipped: their kept text is written, so a setting survives
            // a save while its owner is gone.
            if (!entry->saved || entry->type == ConfigCommand)
                continue;
            file->WriteString(name + " " + GetValueText(name));
            file->WriteNewLine();
        }
        file->Commit();
    } catch (const FileError& error) {
        LogErrorW(error.message);
    }
}

void Config::Update()
{
    // The state goes back to 1 so that one request causes one reset. Resetting ahead of the loop
    // lets watched variables report the new values in this same call.
    if (GetCommandState("reset_config") == 0) {
        SetCommandState("reset_config", 1);
        ResetAll();
    }
    for (const auto& item : variables) {
        ConfigVariable& entry = *item.second;
        if (!entry.watch || entry.detached || entry.storage == nullptr)
            continue;
        switch (entry.type) {
        case ConfigInt: {
            int32_t value = *static_cast<const int32_t*>(entry.storage);
            if (value != entry.lastInt) {
                entry.changed = true;
                entry.lastInt = value;
            }
            break;
        }
        case ConfigFloat: {
            float value = *static_cast<const float*>(entry.storage);
            // The comparison is with the last reported value, not the previous frame's, so slow
            // drift is still noticed: with steps of 0.00004 the third one reaches 0.00012 and
            // counts as a change.
            if (std::fabs(value - entry.lastFloat) > 0.0001f) {
                entry.changed = true;
                entry.lastFloat = value;
            }
            break;
        }
        case ConfigBool: {
            bool value = *static_cast<const bool*>(entry.storage);
            if (value != entry.lastBool) {
                entry.changed = true;
                entry.lastBool = value;
            }
            break;
        }
        case ConfigString: {
            const std::string& value = *static_cast<const std::string*>(entry.storage);
            if (value != entry.lastString) {
                entry.changed = true;
                entry.lastString = value;
            }
            break;
        }
        default:
            break;
        }
    }
}

void Config::EndFrame()
{
    // Readers of IsChanged have to run between Update and this call. It also clears the mark that
    // a watched variable received at registration.
    for (const auto& item : variables)
        item.second->changed = false;
}

} // namespace VelkorEngine

#include "quest_engine/comments/CommentManager.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui_text/GUITextTool.h"

#include <vector>

namespace QuestEngine {

namespace {

std::vector<std::string> SubKeys(const GUITools::GUITextTool* texts, const std::string& groupKey)
{
    std::vector<std::string> keys;
    if (texts != nullptr)
        texts->GetSubKeys(groupKey, keys);
    return keys;
}

} // namespace

std::wstring CommentManager::GetRandomComment(const std::string& groupKey) const
{
    const std::vector<std::string> keys = SubKeys(texts, groupKey);
    if (keys.empty())
        VelkorEngine::RaiseFatal(L"Can't find random texts at '" + VelkorEngine::ToWide(groupKey) + L"'!");
    const uint32_t index = VelkorEngine::Random(uint32_t(keys.size()));
    return texts->GetText(groupKey + "/" + keys[index]);
}

bool CommentManager::HasComments(const std::string& groupKey) const
{
    return !SubKeys(texts, groupKey).empty();
}

RapidClickManager::RapidClickManager(const RapidClickSettings& settings_) : settings(settings_)
{
    if (VelkorEngine::TimerManager::instance != nullptr)
        timer = VelkorEngine::TimerManager::instance->CreateTimer(0.0, true);
}

RapidClickManager::~RapidClickManager()
{
    if (timer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
        VelkorEngine::TimerManager::instance->DestroyTimer(timer);
}

void RapidClickManager::RegisterClick()
{
    clicks.push_back(timer != nullptr ? float(timer->GetTime()) : 0.0f);
}

void RapidClickManager::Update(bool paused)
{
    if (timer != nullptr && timer->paused != paused)
        timer->SetPaused(paused);
    rapid = false;
    if (paused)
        return;
    // A count below 1 could never be met; it detects nothing.
    if (settings.clicks < 1 || clicks.size() < std::size_t(settings.clicks))
        return;
    // The caller registers at most one click a frame, so the queue holds at
    // most `clicks` here; should it hold more, only the newest `clicks` count
    // and the rest go, so the queue can never grow without end.
    while (clicks.size() > std::size_t(settings.clicks))
        clicks.pop_front();
    if (clicks.back() - clicks.front() <= settings.window)
        rapid = true;
    clicks.pop_front();
}

} // namespace QuestEngine

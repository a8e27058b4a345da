-- The workshop's script: the clock's cover opens once the music box has
-- played its tune (its close-up sets "_clock_open"); the whole gear used on
-- the clock face restarts the clock with a full-screen video and sparks over
-- the face; once the video is over the main story ends.

local END_DELAY = 2.0

local function open_cover(scene)
  scene:set_var("workshop_cover_open", "1")
  scene:play_animation_on_layer("open_cover", "clock/clock_cover")
end

-- The restarted clock: its hand turns, sparks swirl round the dial's
-- centre and stars twinkle over its face.
local function show_sparks(scene)
  scene:play_animation_on_layer("turn_hand", "clock/clock_hand")
  scene:play_animation_on_layer("show_sparks", "clock/clock_sparks")
  scene:play_animation_on_layer("show_sparks", "clock/clock_twinkles")
end

function startup(scene)
  scene:set_var("diary_entry_workshop", "1")
  if scene:get_var("workshop_arrived") == "" then
    scene:set_var("workshop_arrived", "1")
    scene:set_var("_show_comment", "workshop_arrival")
  end
  if scene:get_var("workshop_cover_open") == "1" then
    open_cover(scene)
  end
  if scene:get_var("clock_restarted") == "1" then
    show_sparks(scene)
  end
end

function ON_USE_gear_ON_clock_face(scene)
  scene:set_var("clock_restarted", "1")
  scene:set_var("_full_screen_video_file_name", "data\\video\\clock_restarted.ogv")
  -- The film covers the whole screen, the HUD and the bar hidden under it.
  scene:set_var("_full_screen_video_size", "768")
  scene:set_var("_full_screen_video_position", "0")
  scene:set_var("_hide_ui", "1")
  scene:set_var("_fullscreen_video_state", "start_fade")
  show_sparks(scene)
end

function update(scene)
  if scene:get_var("_clock_open") == "1" and scene:get_var("workshop_cover_open") ~= "1" then
    open_cover(scene)
  end
  if scene:get_var("clock_restarted") ~= "1" or scene:get_var("workshop_story_end") == "done" then
    return
  end
  local video = scene:get_var("_fullscreen_video_state")
  if video == "playing" or video:sub(1, 5) == "start" then
    return
  end
  -- The video is over: the sparks go on a little longer, then the story ends.
  if scene:get_var("workshop_story_end") == "" then
    scene:set_var("_hide_ui", "")
    scene:set_var("workshop_story_end", "waiting")
    scene:create_timer("story_end", END_DELAY)
  elseif scene:is_timer("story_end") then
    scene:set_var("workshop_story_end", "done")
    scene:set_var("_game_is_over", "1")
  end
end

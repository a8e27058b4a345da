-- The sample scene's script. It keeps a count of good clicks in a scene
-- variable, blinks the large box of the row on an irregular timer, answers
-- clicks on the row's boxes with sounds and events, and keeps a quiet loop
-- playing in sound group 1, which a click on the sign's plate mutes and
-- unmutes.

local BLINK_PERIOD = 1.5
local AMBIENT = "sounds/volume_slider"
local AMBIENT_GROUP = 1

local ambient_muted = false

function init(scene)
  scene:set_var("sample_clicks", "0")
end

function startup(scene)
  Write("sample scene started")
  scene:create_timer("blink", BLINK_PERIOD)
  scene:set_sounds_group_volume_multiplier(AMBIENT_GROUP, 0.3)
  scene:play_sound_in_group(AMBIENT, AMBIENT_GROUP)
end

local function count_good_click(scene)
  local clicks = (tonumber((scene:get_var("sample_clicks"))) or 0) + 1
  scene:set_var("sample_clicks", tostring(clicks))
end

function update(scene)
  if scene:is_timer("blink") then
    scene:fire_event("blink")
    -- The next blink comes a little irregularly.
    scene:create_timer("blink", BLINK_PERIOD, BLINK_PERIOD + 0.5)
  end

  if scene:is_clicked_on_layer("background/row/large") then
    count_good_click(scene)
    scene:play_sound("sounds/ho_good_click")
    scene:fire_event_on_layers("blink", "large")
  elseif scene:is_clicked_on_layer("background/row/small") or scene:is_clicked_on_layer("background/row/medium") then
    scene:play_sound("sounds/ho_bad_click")
  end

  if scene:is_clicked_on_layer("background/sign/plate") then
    ambient_muted = not ambient_muted
    if ambient_muted then
      scene:mute_sounds_group(AMBIENT_GROUP)
      scene:play_sound("sounds/ui/book_close")
    else
      scene:unmute_sounds_group(AMBIENT_GROUP)
      scene:play_sound("sounds/ui/book_open")
    end
  end

  if scene:is_sound_complete("sounds/ho_good_click") then
    Write("sample scene: " .. scene:get_var("sample_clicks") .. " good clicks")
  end
end

-- Called by the game with the point the scene's window was opened from.
function ON_OPEN(scene, x, y)
  scene:set_var("sample_opened_at", x .. " " .. y)
  scene:play_sound("sounds/ui/book_open")
end

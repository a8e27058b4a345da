-- The music box close-up. It opens from the point of the box's slot in the
-- inventory bar and closes back into it; once the closing fade is done it
-- tells the game that the close-up has really closed. Turning the winding
-- key plays the tune, which unlocks the great clock's cover.

local CLOSE_TIME = 0.25
local closing = false

function ON_OPEN(scene, x, y)
  scene:set_var("music_box_opened_from", x .. " " .. y)
  closing = false
  scene:fire_event("music_box_grow")
end

function ON_CLOSE(scene, x, y)
  closing = true
  scene:fire_event("music_box_shrink")
  scene:create_timer("music_box_closed", CLOSE_TIME)
end

function update(scene)
  if closing and scene:is_timer("music_box_closed") then
    closing = false
    scene:set_var("close_inventory_sub", "1")
  end
  if scene:is_button_pushed("box/winding_key") then
    scene:play_sound("sounds/music_box_tune")
    scene:set_var("_clock_open", "1")
  end
end

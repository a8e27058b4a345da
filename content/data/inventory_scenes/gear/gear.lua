-- The gear close-up. It opens from the point of the gear's slot in the
-- inventory bar and closes back into it; once the closing fade is done it
-- tells the game that the close-up has really closed. A turn of the gear
-- counts toward the item's use.

local CLOSE_TIME = 0.25
local closing = false

function ON_OPEN(scene, x, y)
  Write("gear close-up opens from " .. x .. " " .. y)
  closing = false
  scene:fire_event("gear_grow")
end

function ON_CLOSE(scene, x, y)
  Write("gear close-up closes into " .. x .. " " .. y)
  closing = true
  scene:fire_event("gear_shrink")
  scene:create_timer("gear_closed", CLOSE_TIME)
end

function update(scene)
  if closing and scene:is_timer("gear_closed") then
    closing = false
    scene:set_var("close_inventory_sub", "1")
  end
  if scene:is_button_pushed("board/turn_button") then
    local turns = (tonumber((scene:get_var("_interactive_counter_gear"))) or 0) + 1
    scene:set_var("_interactive_counter_gear", tostring(turns))
  end
end

-- The in-game interface's script: shows the button of the mode the HUD asks
-- for ("_change_hint_button_mode": "hint" or "skip") and hides the other, so
-- the hidden one neither draws nor takes the clicks meant for the shown one.

local HINT = "right_part_parent/hint_skip_button_parent/hint_button_parent"
local SKIP = "right_part_parent/hint_skip_button_parent/skip_button_parent"

function update(scene)
  local mode = scene:get_var("_change_hint_button_mode")
  if mode == "hint" then
    scene:play_animation_on_layer("button_hide", SKIP)
    scene:play_animation_on_layer("button_show", HINT)
    scene:set_var("_change_hint_button_mode", "")
  elseif mode == "skip" then
    scene:play_animation_on_layer("button_hide", HINT)
    scene:play_animation_on_layer("button_show", SKIP)
    scene:set_var("_change_hint_button_mode", "")
  end
end

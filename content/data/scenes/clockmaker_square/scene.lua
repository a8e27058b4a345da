-- The clockmaker's square: a click on the tile table swaps the search for
-- the mahjong alternative, which the location's logic opens over the scene.
-- The diary's entry of the square shows once the square was reached. The
-- attic door opens once the square has been searched.

local attic_open = false

local function open_attic(scene)
  if not attic_open and scene:get_var("_hidden_completed-clockmaker_square") == "1" then
    attic_open = true
    scene:play_animation_on_layer("open_door", "go_to_attic")
  end
end

function startup(scene)
  scene:set_var("diary_entry_square", "1")
  attic_open = false
  open_attic(scene)
end

function update(scene)
  open_attic(scene)
end

function ON_CLICK_mahjong_table(scene)
  scene:set_var("_ho_alternative_minigame_active", "1")
end

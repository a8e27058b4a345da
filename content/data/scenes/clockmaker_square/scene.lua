-- The clockmaker's square: a click on the tile table swaps the search for
-- the mahjong alternative, which the location's logic opens over the scene.
-- The diary's entry of the square shows once the square was reached.

function startup(scene)
  scene:set_var("diary_entry_square", "1")
end

function ON_CLICK_mahjong_table(scene)
  scene:set_var("_ho_alternative_minigame_active", "1")
end

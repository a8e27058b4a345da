-- The treasury close-up: its way back beside the board closes it.

function ON_CLICK_active_zone_go_back(scene)
  scene:set_var("_close_subscreen", "treasury_minigame")
end

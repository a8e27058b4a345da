-- The harbour's script: the ferryman's dialog, the arrival comment, and the
-- footbridge that the crank raises on the winch, which opens the way to the
-- clockmaker's square.

function startup(scene)
  scene:set_var("diary_entry_harbour", "1")
  if scene:get_var("harbour_arrived") == "" then
    scene:set_var("harbour_arrived", "1")
    scene:set_var("_show_comment", "harbour_arrival")
  end
end

function ON_CLICK_ferryman(scene)
  scene:set_var("_start_dialog", "ferryman")
end

function ON_USE_crank_ON_winch(scene)
  scene:set_var("harbour_bridge_raised", "1")
  scene:play_animation_on_layer("show_bridge", "bridge")
  scene:play_animation_on_layer("open_way", "go_to_square")
end

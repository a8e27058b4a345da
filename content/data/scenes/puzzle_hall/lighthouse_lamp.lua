-- The lighthouse lamp: a click on the lamp lights it, its light shows round
-- it; the mini-game sees the variable and completes. The variable is what
-- says the lamp burns: the skip sets it too, and a close-up opened again
-- over a lit lamp shows the light at once.

local shown = false

function startup(scene)
  if scene:get_var("lighthouse_lamp_lit") ~= "" then
    scene:play_animation_on_layer("lit", "glow")
    shown = true
  end
end

function update(scene)
  if not shown and scene:get_var("lighthouse_lamp_lit") ~= "" then
    scene:play_animation_on_layer("light", "glow")
    shown = true
  end
end

function ON_CLICK_lamp(scene)
  if not shown then
    scene:play_animation_on_layer("light", "glow")
    shown = true
  end
  scene:set_var("lighthouse_lamp_lit", "1")
end

-- The lighthouse lamp: a click on the lamp lights it, its light shows round
-- it; the mini-game sees the variable and completes.

function ON_CLICK_lamp(scene)
  scene:play_animation_on_layer("light", "glow")
  scene:set_var("lighthouse_lamp_lit", "1")
end

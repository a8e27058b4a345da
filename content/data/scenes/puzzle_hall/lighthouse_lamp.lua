-- The lighthouse lamp: a click on the lamp lights it; the mini-game sees the
-- variable and completes.

function ON_CLICK_lamp(scene)
  scene:set_var("lighthouse_lamp_lit", "1")
end

-- The circuit: once its last loop is closed (or the skip has lit it), the
-- lamps round the grid's edge light up and stay alight.

function ON_MINI_GAME_COMPLETE_lighthouse_circuit(scene)
  scene:play_animation_on_layer("show", "solved")
end

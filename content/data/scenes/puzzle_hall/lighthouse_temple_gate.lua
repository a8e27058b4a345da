-- The temple gate: once the two teams of totems have changed rows, by play
-- or by the skip, the gate opens behind them.

function ON_MINI_GAME_COMPLETE_lighthouse_temple_gate(scene)
  scene:play_animation_on_layer("open", "gate_open")
end

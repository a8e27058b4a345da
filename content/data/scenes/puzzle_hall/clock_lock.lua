-- The clock lock: a click on the key turns it; the lock's game sees the
-- variable and completes, which opens the way to the workshop. The variable
-- is what says the key is turned: the skip sets it too, and the close-up
-- opened again over a turned key shows it turned at once.

local shown = false

function startup(scene)
  if scene:get_var("clock_lock_turned") ~= "" then
    scene:play_animation_on_layer("turned_still", "key")
    shown = true
  end
end

function update(scene)
  if not shown and scene:get_var("clock_lock_turned") ~= "" then
    scene:play_animation_on_layer("turned", "key")
    shown = true
  end
end

function ON_CLICK_key(scene)
  if not shown then
    scene:play_animation_on_layer("turned", "key")
    shown = true
  end
  scene:set_var("clock_lock_turned", "1")
end

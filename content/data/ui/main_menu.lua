-- The main menu's script. The title menu fades in once the logos are over
-- ("_activate_main_menu", set by the logos screen, or at once when the
-- menus are skipped); "Quit" asks the game to end. The other screens'
-- buttons are answered by their own screens.

local CONTROLS = "window_main_menu/controls/"

local shown = false

function update(scene)
  if not shown and scene:get_var("_activate_main_menu") ~= "" then
    shown = true
    scene:fire_event("show_main_menu")
  end
  if scene:is_clicked_on_layer(CONTROLS .. "button_quit") then
    scene:set_var("_engine_game_exit", "1")
  end
end

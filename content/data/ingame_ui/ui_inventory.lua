-- The inventory bar's script: fades the give-item pop-up in and out, and
-- asks the bar to close it (and let the item fly) when its button is pushed.

function ON_OPEN_GIVE_ITEM_POPUP(scene)
  scene:fire_event("pop_up_show")
end

function ON_CLOSE_GIVE_ITEM_POPUP(scene)
  scene:fire_event("pop_up_hide")
end

function update(scene)
  if scene:get_var("_is_give_item_popup_window_show") == "1"
     and scene:is_button_pushed("give_item_pop_up/window/background/close") then
    scene:set_var("_is_give_item_popup_window_close", "1")
  end
end

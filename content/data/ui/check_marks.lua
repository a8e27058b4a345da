-- The check boxes of an options window show their checked state by a mark
-- inside them: "<box>/mark" plays "mark_on" or "mark_off" when the state
-- changes. new(boxes) makes the updater a script calls every frame.
local check_marks = {}

function check_marks.new(boxes)
  local marked = {}
  return function(scene)
    for _, box in ipairs(boxes) do
      local checked = scene:get_check_box_state(box)
      if marked[box] ~= checked then
        marked[box] = checked
        scene:play_animation_on_layer(checked and "mark_on" or "mark_off", box .. "/mark")
      end
    end
  end
end

return check_marks

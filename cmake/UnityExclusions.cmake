# Sources that cannot share a unity batch with the other sources of their
# target (their file-local names clash with a neighbour's), relative to the
# project's root. They are compiled on their own.
set(VELKOR_UNITY_EXCLUDED
  engine/files/FileFormatHeader.cpp
  engine/gui/GUISlider.cpp
  engine/images/PngReader.cpp
  engine/models/SpriteGroup.cpp
  game/ExtrasScreen.cpp
  game/play/hud/CommentBox.cpp
  game/play/hud/GroupsDisplayList.cpp
  game/play/hud/HintPointers.cpp
  game/play/hud/UI.cpp
  scene_tools/player/SceneEvents.cpp
  scene_tools/player/SceneGUISubAnimations.cpp
  scene_tools/player/SceneMotionSubAnimations.cpp
  scene_tools/player/SceneVisualSubAnimations.cpp
  tests/engine_core/PublishedTest.cpp
  tests/game_framework/GameFrameTest.cpp
  tests/game_shell_screens/ExtrasScreenTest.cpp
  tests/game_tools_sound/MusicBoxTest.cpp
  tests/minigames_mg2/CircuitTest.cpp
  tests/minigames_mg3/PortalEmitterTest.cpp
  tests/minigames_mg4/SubDrawerTest.cpp
  tests/platform_gfx/GlFillRuleTest.cpp
  tests/quest_engine/InventoryStateTest.cpp
  tests/scene_tools_animations/SceneGUITest.cpp
  tests/scene_tools_animations/SceneVisualTest.cpp
)

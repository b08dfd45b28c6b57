# Each layer exports its own folder and nothing else of the tree: a folder
# in the build tree holds one link named after the layer, to the layer's
# sources, so that "frame/FrameApp.h" is found by frame's users and
# "kit/blit.cpp" by nobody.
# scope: PUBLIC for a layer's users, PRIVATE for a layer that keeps its
# headers to itself.
function(tipsograph_export_folder target folder scope)
  set(root ${CMAKE_BINARY_DIR}/exports/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# One header of a folder, exported the same way under its folder's name.
function(tipsograph_export_header target folder header)
  set(root ${CMAKE_BINARY_DIR}/exports/${target})
  file(MAKE_DIRECTORY ${root}/${folder})
  if(NOT EXISTS ${root}/${folder}/${header})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endif()
  target_include_directories(${target} INTERFACE ${root})
endfunction()

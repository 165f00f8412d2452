# The include check beside the link check of qx_layers.cmake. At the end of
# configuration every source of every target, and every project header they
# reach, is read for its #include lines, and the configure step fails when
#   - a file includes a header of a higher layer (the layers and the layer of a
#     target are those of qx_layers.cmake; a header belongs to the target that
#     compiles the source of the same name beside it, else to its folder's
#     default layer). Every header of the tree is read, also one no source
#     includes; or
#   - a file outside the window shell and the renderer includes an SDL, OpenGL
#     or EGL header, directly or through any project header.
# A header of an upper layer that a lower one needs is split or reached through
# a hook, as the link check asks of libraries.

# Where SDL, GL and EGL headers may be included: the window shell and the
# renderer, and their own tests and benchmarks, which drive the window and GL
# directly. This is the whole rule: nothing else is let off.
set(QX_INCLUDE_SDL_PLACES
  "^products/common/src/vimo_stubs/qx_service_sim/"
  "^source/pelu/libpelu/graphics/"
  "^products/common/src/vimo_stubs/tests/qx_(service_sdl|service_key|window_probe|sim_startup)[^/]*$"
  "^bench/pelu_(graphics|svgml_draw)_bench[^/]*$")

# Headers of the window system and of GL, as they are named in an include.
set(QX_INCLUDE_SDL_HEADERS "^(SDL[^/]*|SDL2/.*|GL/.*|GLES[0-9]*/.*|EGL/.*|KHR/.*)$")

# Every target defined in folder dir and below.
function(_qx_includes_all_targets dir out)
  get_property(_here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subs})
    _qx_includes_all_targets(${_sub} _more)
    list(APPEND _here ${_more})
  endforeach()
  set(${out} ${_here} PARENT_SCOPE)
endfunction()

# The layer of a folder (relative to the top) by its default alone, once per folder.
function(_qx_includes_folder_layer rel out)
  get_property(_known GLOBAL PROPERTY "_QX_INC_FOLDER_${rel}" SET)
  if(NOT _known)
    qx_layer_of_folder("${rel}" _layer)
    set_property(GLOBAL PROPERTY "_QX_INC_FOLDER_${rel}" "${_layer}")
  endif()
  get_property(_layer GLOBAL PROPERTY "_QX_INC_FOLDER_${rel}")
  set(${out} "${_layer}" PARENT_SCOPE)
endfunction()

# The layer of a file from the targets that compile it or the source of the
# same name beside it; empty when no layered target does.
function(_qx_includes_own_layer rel out)
  get_property(_layer GLOBAL PROPERTY "_QX_INC_LAYER_${rel}")
  if(NOT _layer)
    string(REGEX REPLACE "\\.[^./]*$" "" _stem "${rel}")
    get_property(_layer GLOBAL PROPERTY "_QX_INC_STEM_${_stem}")
  endif()
  set(${out} "${_layer}" PARENT_SCOPE)
endfunction()

# The project files a file includes (paths from the top), and whether it
# includes an SDL or GL header itself. Includes are resolved from the top of
# the tree first, as the tree writes them, then from the file's own folder.
function(_qx_includes_read rel out_files out_sdl)
  file(STRINGS "${CMAKE_SOURCE_DIR}/${rel}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(_dir "${rel}" DIRECTORY)
  set(_files "")
  set(_sdl "")
  foreach(_line ${_lines})
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      if(CMAKE_MATCH_1 MATCHES "${QX_INCLUDE_SDL_HEADERS}")
        set(_sdl "<${CMAKE_MATCH_1}>")
      endif()
    elseif(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(_name "${CMAKE_MATCH_1}")
      if(_name MATCHES "${QX_INCLUDE_SDL_HEADERS}")
        set(_sdl "\"${_name}\"")
      elseif(EXISTS "${CMAKE_SOURCE_DIR}/${_name}" AND NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${_name}")
        list(APPEND _files "${_name}")
      elseif(_dir AND EXISTS "${CMAKE_SOURCE_DIR}/${_dir}/${_name}")
        file(RELATIVE_PATH _r "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${_dir}/${_name}")
        list(APPEND _files "${_r}")
      endif()
    endif()
  endforeach()
  set(${out_files} "${_files}" PARENT_SCOPE)
  set(${out_sdl} "${_sdl}" PARENT_SCOPE)
endfunction()

function(qx_check_includes)
  get_filename_component(_bin "${CMAKE_BINARY_DIR}" ABSOLUTE)
  _qx_includes_all_targets(${CMAKE_SOURCE_DIR} _targets)
  # The sources of every target; the layered ones give their layer to their
  # sources and to the headers of the same name beside them.
  set(_todo "")
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(_sources ${_t} SOURCES)
    if(NOT _sources)
      continue()
    endif()
    get_target_property(_sdir ${_t} SOURCE_DIR)
    get_target_property(_layer ${_t} QX_LAYER)
    foreach(_s ${_sources})
      if(_s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR "${_sdir}")
      file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_abs}")
      if(_rel MATCHES "^\\.\\./" OR _abs MATCHES "^${_bin}/" OR NOT EXISTS "${_abs}")
        continue()
      endif()
      list(APPEND _todo "${_rel}")
      # The shared test helpers serve every layer; they have none of their own.
      if(_layer AND NOT _rel MATCHES "^tests/support/")
        # A source compiled into targets of several layers (a test helper built
        # into each test that needs it) belongs to the lowest of them.
        _qx_layer_index(${_layer} _new)
        get_property(_had GLOBAL PROPERTY "_QX_INC_LAYER_${_rel}")
        if(_had)
          _qx_layer_index(${_had} _old)
        endif()
        if(NOT _had OR _new LESS _old)
          set_property(GLOBAL PROPERTY "_QX_INC_LAYER_${_rel}" ${_layer})
          string(REGEX REPLACE "\\.[^./]*$" "" _stem "${_rel}")
          set_property(GLOBAL PROPERTY "_QX_INC_STEM_${_stem}" ${_layer})
        endif()
      endif()
    endforeach()
  endforeach()

  # Every project header too, whether a source reaches it yet or not: a header
  # is checked as it stands, not only once something includes it.
  foreach(_top qx_private qx_libs products source apps external_libs tests bench)
    file(GLOB_RECURSE _headers RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/${_top}/*.h"
      "${CMAKE_SOURCE_DIR}/${_top}/*.inc")
    list(APPEND _todo ${_headers})
  endforeach()
  file(RELATIVE_PATH _bin_rel "${CMAKE_SOURCE_DIR}" "${_bin}")
  if(NOT _bin_rel MATCHES "^\\.\\./" AND NOT _bin_rel STREQUAL "")
    list(FILTER _todo EXCLUDE REGEX "^${_bin_rel}/")
  endif()

  # Every file reached, with what it includes, a round of newly reached files
  # at a time. Seen marks are properties: a list search or a pop per include
  # would make the scan quadratic in the size of the tree.
  list(REMOVE_DUPLICATES _todo)
  foreach(_f ${_todo})
    set_property(GLOBAL PROPERTY "_QX_INC_SEEN_${_f}" 1)
  endforeach()
  set(_files "")
  set(_sdl_direct "")
  while(_todo)
    set(_next "")
    foreach(_f ${_todo})
      list(APPEND _files "${_f}")
      _qx_includes_read("${_f}" _incs _sdl)
      set_property(GLOBAL PROPERTY "_QX_INC_OF_${_f}" "${_incs}")
      if(_sdl)
        set_property(GLOBAL PROPERTY "_QX_INC_SDL_${_f}" "${_sdl}")
        list(APPEND _sdl_direct "${_f}")
      endif()
      foreach(_i ${_incs})
        set_property(GLOBAL APPEND PROPERTY "_QX_INC_BY_${_i}" "${_f}")
        get_property(_seen GLOBAL PROPERTY "_QX_INC_SEEN_${_i}")
        if(NOT _seen)
          set_property(GLOBAL PROPERTY "_QX_INC_SEEN_${_i}" 1)
          list(APPEND _next "${_i}")
        endif()
      endforeach()
    endforeach()
    set(_todo ${_next})
  endwhile()

  # Layers: a file with a layer includes no header of a higher one.
  set(_errors "")
  foreach(_f ${_files})
    # A source some layered target compiles, or the header beside it, has that
    # target's layer; a header with no source of its own has its folder's
    # default. The shared test helpers serve every layer and are not judged.
    _qx_includes_own_layer("${_f}" _flayer)
    if(NOT _flayer AND NOT _f MATCHES "^tests/support/" AND _f MATCHES "\\.(h|inc)$")
      get_filename_component(_fdir "${_f}" DIRECTORY)
      _qx_includes_folder_layer("${_fdir}" _flayer)
    endif()
    if(NOT _flayer)
      continue()
    endif()
    _qx_layer_index(${_flayer} _own)
    get_property(_incs GLOBAL PROPERTY "_QX_INC_OF_${_f}")
    foreach(_i ${_incs})
      _qx_includes_own_layer("${_i}" _hlayer)
      if(NOT _hlayer AND NOT _i MATCHES "^tests/support/")
        get_filename_component(_idir "${_i}" DIRECTORY)
        _qx_includes_folder_layer("${_idir}" _hlayer)
      endif()
      if(NOT _hlayer)
        continue()
      endif()
      _qx_layer_index(${_hlayer} _other)
      if(_other GREATER _own)
        string(APPEND _errors "  '${_f}' (${_flayer}) includes '${_i}' (${_hlayer})\n")
      endif()
    endforeach()
  endforeach()

  # SDL and GL: every file that reaches one of their headers, through any chain
  # of project headers, and the first step of the chain.
  set(_reach ${_sdl_direct})
  set(_todo ${_sdl_direct})
  foreach(_f ${_sdl_direct})
    set_property(GLOBAL PROPERTY "_QX_INC_REACH_${_f}" 1)
  endforeach()
  while(_todo)
    list(POP_FRONT _todo _h)
    get_property(_by GLOBAL PROPERTY "_QX_INC_BY_${_h}")
    foreach(_f ${_by})
      get_property(_reached GLOBAL PROPERTY "_QX_INC_REACH_${_f}")
      if(NOT _reached)
        set_property(GLOBAL PROPERTY "_QX_INC_REACH_${_f}" 1)
        list(APPEND _reach "${_f}")
        list(APPEND _todo "${_f}")
        set_property(GLOBAL PROPERTY "_QX_INC_VIA_${_f}" "${_h}")
      endif()
    endforeach()
  endwhile()
  foreach(_f ${_reach})
    set(_allowed FALSE)
    foreach(_place ${QX_INCLUDE_SDL_PLACES})
      if(_f MATCHES "${_place}")
        set(_allowed TRUE)
      endif()
    endforeach()
    if(_allowed)
      continue()
    endif()
    set(_chain "${_f}")
    set(_at "${_f}")
    get_property(_next GLOBAL PROPERTY "_QX_INC_VIA_${_at}")
    while(_next)
      string(APPEND _chain " -> ${_next}")
      set(_at "${_next}")
      get_property(_next GLOBAL PROPERTY "_QX_INC_VIA_${_at}")
    endwhile()
    get_property(_sdl GLOBAL PROPERTY "_QX_INC_SDL_${_at}")
    string(APPEND _errors "  '${_f}' includes ${_sdl} outside the window shell and the renderer: ${_chain} -> ${_sdl}\n")
  endforeach()

  if(_errors)
    message(FATAL_ERROR "Include check: a file includes what its layer may not.\n${_errors}"
      "Layers, lowest first: ${QX_LAYERS}. A lower layer reaches an upper one through a "
      "hook the upper layer installs; SDL and GL stay in the window shell and the renderer, "
      "whose SDL-free calls are in qx_window_shell.h (cmake/qx_includes.cmake).")
  endif()
endfunction()

# The layers of the build, lowest first. A library links only libraries of its
# own layer and of the layers below it; a test links only its own layer and
# below. A call that must go upward goes through a hook the upper layer
# installs at start-up, never through a link.
#
#   platform  OS layer, utilities, formats, logging and assertions, VFS,
#             key-value store, array files
#   devices   simulated devices and the window shell
#   services  system services and managers, packages, settings, records
#   ui        the UI library and the host side of its glue
#   gui       GUI core and applications, the JavaScript runtime
#   tools     console, developer bridge, control server
#   entry     start-up and the product's main
set(QX_LAYERS platform devices services ui gui tools entry)

# The layer of a target, by name. A name not listed here takes its folder's
# default (QX_LAYER_FOLDERS below).
set(QX_LAYER_TABLE
  # The parts of qx_platform (see qx_area_library).
  qx_vos_desktop=platform
  qx_vos=platform
  qx_util=platform
  qx_system=platform
  vimo_stubs_platform=platform
  qx_platform=platform
  qx_plumoport_libc=platform
  qx_http=platform
  # The simulated voice service is a device the assistant forwarders call.
  fw_voice=devices
  vimo_stubs_devices=devices
  qx_system_services=services
  vimo_stubs_services=services
  vimo_stubs_i18n=services
  qx_switchboard=services
  qx_settings=services
  uifwk_i18n=services
  pelulib=ui
  pelu_glue=ui
  pelu_svgml=ui
  pelu_cache=ui
  pelu_galem=ui
  pelu_graphics=ui
  qx_gui_glue=ui
  qx_gui_vimo=ui
  pelu_text=ui
  qx_fonts=ui
  qxpub_apps=gui
  qxpub_dnt=gui
  qxpub_apps_test=gui
  qxpubdnt_app_test=gui
  qx_system_tools=tools
  vimo_stubs_tools=tools
  vimo_stubs_websocket=tools
  vimo_stubs=entry
  quorix-sim=entry
  # Tests whose folder holds more than one layer.
  # The string lookups read the system tables the switcher loads.
  uifwk_i18n_test=gui
  qx_handle_test=platform
  qx_debug_log_test=ui
  qxsys_init_tracking_test=platform
  qx_hr_zones_test=platform
  qxsys_mftest_records_test=tools
  qxsys_mftest_cli_test=tools
  qxsys_mftest_test=tools
  qx_jsonrpc_test=tools
  qxsys_devbridge_test=tools
  qxsys_devbridge_protocol_test=tools
  qxsys_devbridge_install_test=tools
  qxsys_devbridge_install_relay_test=tools
  vimo_stubs_vfs_test=platform
  vimo_stubs_kv_test=platform
  vimo_stubs_platform_stubs_test=services
  vimo_stubs_process_mgr_test=services
  vimo_stubs_window_test=ui
  vimo_stubs_app_comm_test=services
  vimo_stubs_assistant_test=services
  vimo_stubs_script_table_test=tools
  vimo_stubs_view_commands_test=tools
  vimo_stubs_view_commands_on_view_test=tools
  qxsys_mfgDeviceCmdTables_test=tools
  qxsys_mfgHvCmdTable_test=tools
  qxsys_mfgVaCmdTable_test=tools
  qxsys_mfgVaCmdTable_sim_test=entry
  qx_sim_control_protocol_test=tools
  qx_sim_control_apps_test=tools
  qx_sim_control_frames_test=tools
  qx_sim_control_server_test=entry
  qx_websocket_sim_test=tools
  qxsys_mfgJsCmdTable_test=entry
  qx_sim_startup_test=entry
  qx_app_entry_point_sim_test=entry
  qx_mftest_console_test=entry)

# Default layer of the targets of a folder (the longest matching folder wins).
set(QX_LAYER_FOLDERS
  qx_private=services
  qx_private/qx_vos_desktop=platform
  qx_private/qx_vos=platform
  qx_private/qx_util=platform
  qx_private/qx_http=platform
  # The status, message and application ids every layer shares, from the OS layer up.
  qx_private/qx_include=platform
  qx_private/qx_gui=gui
  qx_private/qx_voice=gui
  qx_private/qx_mfgtest=tools
  qx_libs=gui
  qx_libs/fw-voice=devices
  source=ui
  source/pelu=ui
  products=gui
  products/common/src/vimo_stubs=devices
  products/common/src/qx_gui=gui
  products/common/src/qx_apps=gui
  apps=gui
  external_libs=services)

# The parts of qx_platform: the OS layer asserts and logs, logging takes OS
# mutexes, queues live in handle tables and the file utilities sit on the VFS,
# so these folders' modules form one library. Each part's name stands for it.
set(QX_PLATFORM_PARTS qx_vos_desktop qx_vos qx_util qx_system vimo_stubs_platform)

function(_qx_layer_index layer out)
  list(FIND QX_LAYERS "${layer}" _i)
  if(_i LESS 0)
    message(FATAL_ERROR "Layer check: unknown layer '${layer}' (layers: ${QX_LAYERS})")
  endif()
  set(${out} ${_i} PARENT_SCOPE)
endfunction()

# qx_layer_of(NAME FOLDER OUT): the layer of target NAME defined in FOLDER.
function(qx_layer_of name folder out)
  foreach(_row ${QX_LAYER_TABLE})
    if(_row MATCHES "^${name}=(.*)$")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${folder})
  qx_layer_of_folder("${_rel}" _best)
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# qx_layer_of_folder(REL OUT): the default layer of the folder REL (relative to
# the top of the tree); empty when no row of QX_LAYER_FOLDERS covers it.
function(qx_layer_of_folder rel out)
  set(_best "")
  set(_best_len -1)
  foreach(_row ${QX_LAYER_FOLDERS})
    string(REPLACE "=" ";" _pair "${_row}")
    list(GET _pair 0 _dir)
    list(GET _pair 1 _layer)
    string(LENGTH "${_dir}" _len)
    if((rel STREQUAL _dir OR rel MATCHES "^${_dir}/") AND _len GREATER _best_len)
      set(_best ${_layer})
      set(_best_len ${_len})
    endif()
  endforeach()
  set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# Records a target for the check at the end of configuration.
function(qx_layer_register name)
  get_target_property(_dir ${name} SOURCE_DIR)
  qx_layer_of(${name} ${_dir} _layer)
  if(_layer STREQUAL "")
    return()
  endif()
  set_property(TARGET ${name} PROPERTY QX_LAYER ${_layer})
  set_property(GLOBAL APPEND PROPERTY QX_LAYERED_TARGETS ${name})
endfunction()

# The targets a target links, directly or through the libraries it links.
function(_qx_link_closure name out)
  set(_seen "")
  set(_todo ${name})
  while(_todo)
    list(POP_FRONT _todo _t)
    get_target_property(_type ${_t} TYPE)
    set(_deps "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _deps ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _deps ${_iface})
    endif()
    foreach(_d ${_deps})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
      if(NOT TARGET ${_d} OR _d IN_LIST _seen)
        continue()
      endif()
      get_target_property(_imported ${_d} IMPORTED)
      if(_imported)
        continue()
      endif()
      get_target_property(_aliased ${_d} ALIASED_TARGET)
      if(_aliased)
        set(_d ${_aliased})
      endif()
      list(APPEND _seen ${_d})
      list(APPEND _todo ${_d})
      set_property(GLOBAL PROPERTY _QX_VIA_${_d} ${_t})
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# Fails the configure step when a recorded target links one of a higher layer.
function(qx_check_layers)
  get_property(_targets GLOBAL PROPERTY QX_LAYERED_TARGETS)
  set(_errors "")
  foreach(_t ${_targets})
    get_target_property(_layer ${_t} QX_LAYER)
    _qx_layer_index(${_layer} _own)
    _qx_link_closure(${_t} _reached)
    foreach(_d ${_reached})
      get_target_property(_dlayer ${_d} QX_LAYER)
      if(NOT _dlayer)
        continue()
      endif()
      _qx_layer_index(${_dlayer} _other)
      if(_other GREATER _own)
        # The chain of links that reaches the upper target.
        set(_chain ${_d})
        set(_at ${_d})
        while(NOT _at STREQUAL _t)
          get_property(_at GLOBAL PROPERTY _QX_VIA_${_at})
          list(PREPEND _chain ${_at})
        endwhile()
        list(JOIN _chain " -> " _path)
        string(APPEND _errors "  '${_t}' (${_layer}) links '${_d}' (${_dlayer}): ${_path}\n")
      endif()
    endforeach()
  endforeach()
  if(_errors)
    message(FATAL_ERROR "Layer check: a target links a library of a higher layer.\n${_errors}"
      "Layers, lowest first: ${QX_LAYERS}. A lower layer reaches an upper one only "
      "through a hook that the upper layer installs at start-up (cmake/qx_layers.cmake).")
  endif()
endfunction()

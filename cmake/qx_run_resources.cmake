# What a run of the simulator reads from its resource tree, in one place: the
# folders under build/Resources that "./sim" and the test fixture's roots lay
# out into a run's Contents/Resources (as hard links), and the targets that make
# them. The list is written beside the binary (run_resources.txt) for the script
# and the fixture, and compiled into the binary, which names what is missing.
set(QX_RUN_RESOURCE_FOLDERS
  fonts          # the font files the font table names
  system/lang    # the system string bundle
  switcher       # the switcher's views, grid order, icons and string bundle
  popups         # the popup views and their images
  widget_tray    # the widget tray's views
  qxos5          # images the system's views share
  shared
  widgets        # the back-swipe widgets, dial and starfield images (/mnt/sysassets/widgets)
  v1             # the same system files for applications of each resource generation
  v2)
# Areas that ship their files with several targets (the popups) add each to
# the global property QX_RUN_RESOURCE_TARGETS.
get_property(_qx_shipped GLOBAL PROPERTY QX_RUN_RESOURCE_TARGETS)
set(QX_RUN_RESOURCE_TARGETS
  ${_qx_shipped}
  qx_font_resources
  switcher                    # its build makes both string bundles
  qx_switcher_resources
  qx_widget_tray_resources
  qx_plumojs_resources
  qx_apps_widgets_resources
  qx_starfield_resources)

add_custom_target(qx_run_resources ALL)
add_dependencies(qx_run_resources ${QX_RUN_RESOURCE_TARGETS})
# Whatever runs the binary (./sim, the integration tests, the benchmarks) gets
# the resources with it.
add_dependencies(quorix-sim qx_run_resources)

list(JOIN QX_RUN_RESOURCE_FOLDERS "\n" _qx_run_lines)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/run_resources.txt
  CONTENT "# Folders under Resources/ that a run lays out into Contents/Resources.\n${_qx_run_lines}\n")
list(JOIN QX_RUN_RESOURCE_FOLDERS " " _qx_run_words)
target_compile_definitions(vimo_stubs PRIVATE "QX_RUN_RESOURCE_FOLDERS=\"${_qx_run_words}\"")

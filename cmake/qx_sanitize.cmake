# QX_SANITIZE: build everything under a sanitizer, in a build folder of its own.
#   address  AddressSanitizer with UndefinedBehaviorSanitizer (errors are fatal)
#   thread   ThreadSanitizer; run with TSAN_OPTIONS=suppressions=tools/tsan.supp
set(QX_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE QX_SANITIZE PROPERTY STRINGS "" address thread)

if(QX_SANITIZE STREQUAL "address")
  set(_qx_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QX_SANITIZE STREQUAL "thread")
  set(_qx_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QX_SANITIZE must be empty, address or thread, not '${QX_SANITIZE}'")
endif()

if(_qx_san_flags)
  add_compile_options(${_qx_san_flags})
  add_link_options(${_qx_san_flags})
endif()

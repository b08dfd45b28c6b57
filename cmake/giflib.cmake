# giflib built from its unpacked C sources, for the trees that have no
# system giflib to find: the web form and the Windows form. Gives GIF::GIF
# as find_package(GIF) does on the desktop.
set(TIPSOGRAPH_GIFLIB_SOURCE "" CACHE PATH "giflib's unpacked C sources")
if(NOT EXISTS "${TIPSOGRAPH_GIFLIB_SOURCE}/dgif_lib.c")
  message(FATAL_ERROR "this build needs TIPSOGRAPH_GIFLIB_SOURCE, giflib's unpacked sources")
endif()
set(GIFLIB ${TIPSOGRAPH_GIFLIB_SOURCE})
add_library(giflib STATIC ${GIFLIB}/dgif_lib.c ${GIFLIB}/gifalloc.c ${GIFLIB}/gif_err.c
                          ${GIFLIB}/gif_hash.c ${GIFLIB}/openbsd-reallocarray.c)
target_include_directories(giflib SYSTEM PUBLIC ${GIFLIB})
add_library(GIF::GIF ALIAS giflib)

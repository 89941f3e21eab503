# Starts the game through halfway-launcher on SDL's dummy drivers with the game's own
# options and checks that it wrote a PNG picture of a frame.
#   cmake -DLAUNCHER=path -DEMULATOR=qemu|-L|root (or empty) -DWORK=folder -P launcher.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
set(shot "${WORK}/shot.png")
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{HOME} "${WORK}/home")
set(ENV{XDG_DATA_HOME} "${WORK}/home/data")
execute_process(COMMAND ${emulator} "${LAUNCHER}" --qa --screenshot "${shot}" --after 1
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the launcher exited with ${status}\n${out}\n${err}")
endif()
if(NOT out MATCHES "SCREENSHOT ${shot}")
  message(FATAL_ERROR "the game did not say it took the screenshot:\n${out}\n${err}")
endif()
file(READ "${shot}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${shot} is not a PNG file")
endif()
file(SIZE "${shot}" bytes)
if(bytes LESS 10000)
  message(FATAL_ERROR "${shot} holds only ${bytes} bytes: no frame of the game")
endif()
# Options that the game refuses are refused through the launcher too, with the game's status.
execute_process(COMMAND ${emulator} "${LAUNCHER}" --after 1
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT status EQUAL 2 OR NOT err MATCHES "--after goes with --screenshot")
  message(FATAL_ERROR "a refused option gave status ${status}:\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")

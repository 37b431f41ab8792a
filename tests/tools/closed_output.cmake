# The development host with its standard output piped into a program that
# quits at once: the host must not die of SIGPIPE and leave the game without
# a host. It stops printing, serves the game to its end (the game writes its
# own output to a file, through a script) and exits with the game's status;
# the transcript holds the whole session.
# The game pauses before its calls, so that the reader has quit when the
# host prints them.
#   cmake -DHOST=<zvk_host> -DGAME=<zvk_scripted_game> -DWORK=<dir> -P closed_output.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/game.sh "#!/bin/sh\nexec \"${GAME}\" \"$@\" > \"${WORK}/game.out\"\n")
file(CHMOD ${WORK}/game.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND ${HOST} --transcript ${WORK}/transcript.jsonl ${WORK}/game.sh pause pause login feed_share pay_premium
  COMMAND ${CMAKE_COMMAND} -E true
  RESULTS_VARIABLE statuses ERROR_VARIABLE err TIMEOUT 120)
list(GET statuses 0 status)
file(READ ${WORK}/game.out game)
file(READ ${WORK}/transcript.jsonl transcript)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "host: exit status '${status}' (the game's is 0)\n${err}\ngame:\n${game}")
endif()
foreach(expected "zvk_AccessToken_GetUserID=1001" "zvk_FeedShare_GetPostID=5001" "done=1")
  string(FIND "${game}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the game printed no '${expected}':\n${game}")
  endif()
endforeach()
string(FIND "${transcript}" "\"event\":\"summary\",\"requests\":3," at)
if(at LESS 0)
  message(FATAL_ERROR "no summary of 3 requests in the transcript:\n${transcript}")
endif()

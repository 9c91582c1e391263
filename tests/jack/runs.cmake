# The lock a run on each server takes beside the real app's (tests/CMakeLists.txt).
set(lock_on_jackd JACKD)
set(lock_on_pipewire "")

# The real application and the stand-in devices on a private JACK dummy server, and on a private
# PipeWire through its JACK interface; each restarts its server while the app runs.
foreach(server jackd pipewire)
    set(name jack_end_to_end)
    if(server STREQUAL "pipewire")
        set(name jack_end_to_end_pipewire)
    endif()
    add_test(NAME ${name}
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/jack_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
                $<TARGET_FILE:glimmerbar-jack-device> "${CMAKE_CURRENT_LIST_DIR}/../scenarios/takeover.expected"
                ${server})
    glimmerbar_app_run_test(${name} 400 ${lock_on_${server}})
endforeach()

# Ten quits in a row leave the Launchpad dark, with long periods: jackd at 4096 frames, PipeWire
# at its stock 1024.
foreach(server_period "jackd;4096" "pipewire;1024")
    list(GET server_period 0 server)
    list(GET server_period 1 period)
    add_test(NAME jack_end_to_end_quit_${server}_${period}
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/quit_darkness_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
                $<TARGET_FILE:glimmerbar-jack-device> ${server} ${period} 10)
    glimmerbar_app_run_test(jack_end_to_end_quit_${server}_${period} 300 ${lock_on_${server}})
endforeach()

# The window-less app with no display: the command line, the device list, both modes, SIGTERM.
add_test(NAME jack_end_to_end_headless
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/headless_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
            $<TARGET_FILE:glimmerbar-jack-device> "${CMAKE_CURRENT_LIST_DIR}/../scenarios/takeover.expected")
glimmerbar_app_run_test(jack_end_to_end_headless 300 JACKD)

# The server restarted ten times while the app runs, the devices' clients coming back at varied
# moments: the takeover, the audio meter and (in the window) the DAW meters come back every time.
foreach(server jackd pipewire)
    foreach(kind window headless)
        add_test(NAME jack_end_to_end_restarts_${server}_${kind}
            COMMAND "${CMAKE_CURRENT_LIST_DIR}/restart_loop_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
                    $<TARGET_FILE:glimmerbar-jack-device> "${CMAKE_CURRENT_LIST_DIR}/../scenarios/takeover.expected"
                    ${server} ${kind} 10)
        glimmerbar_app_run_test(jack_end_to_end_restarts_${server}_${kind} 600 ${lock_on_${server}})
    endforeach()
endforeach()

# The server's period changes while the window-less app meters: the meter keeps going on it.
foreach(server jackd pipewire)
    add_test(NAME jack_end_to_end_period_change_${server}
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/period_change_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
                $<TARGET_FILE:glimmerbar-jack-device> ${server})
    glimmerbar_app_run_test(jack_end_to_end_period_change_${server} 300 ${lock_on_${server}})
endforeach()

# PipeWire runs, but the app's libjack reaches no server: the log and the device list say how to
# reach PipeWire's JACK ports.
add_test(NAME jack_end_to_end_pipewire_hint
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/pipewire_hint_e2e.sh" $<TARGET_FILE:Glimmerbar_Standalone>
            $<TARGET_FILE:glimmerbar-jack-device>)
glimmerbar_app_run_test(jack_end_to_end_pipewire_hint 120)

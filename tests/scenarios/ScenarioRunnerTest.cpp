#include "ScenarioRunner.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
struct Run
{
    int status;
    std::string out, errors;
};

Run runScenario (const std::string& text)
{
    std::istringstream in (text);
    std::ostringstream out, errors;
    int status = 0;
    {
        ScenarioRunner runner (out, errors);
        status = runner.run (in, "test.scenario");
    }
    return { status, out.str(), errors.str() };
}
} // namespace

TEST (ScenarioRunner, BadLineStopsTheRunWithStatus2AndNamesTheLine)
{
    struct Case
    {
        std::string scenario;
        std::string error;
    };

    const Case cases[] = {
        { "frobnicate\ntick\n", "test.scenario: line 1: unknown command \"frobnicate\"" },
        { "# comment\n\n   \ntick x\n",
          "test.scenario: line 4: expected a whole number from 1 to 1000000, not \"x\"" },
        { "tick 0\n", "line 1: expected a whole number" },
        { "tick 2 3\n", "line 1: unexpected \"3\" after \"tick\"" },
        { "quit now\n", "line 1: unexpected \"now\" after \"quit\"" },
        { "output\n", "line 1: \"output\" needs more arguments" },
        { "output 1 LP\noutput 1 Other\n", "line 2: device ID \"1\" is already in use" },
        { "output 1 LP\ninput 1 Port\n", "line 2: device ID \"1\" is already in use" },
        { "output none LP\n", "line 1: \"none\" cannot be a device ID" },
        { "select 9\n", "line 1: no output \"9\"" },
        { "unplug 9\n", "line 1: no device \"9\"" },
        { "output 1 LP\nmidi 1 D0 05\n", "line 2: no input \"1\"" },
        { "input 5 Port\nmidi 5 D\n", "line 2: expected a byte as two hex digits, not \"D\"" },
        { "input 5 Port\nmidi 5 90 3C\n", "line 2: status 90 takes 3 bytes, not 2" },
        { "input 5 Port\nmidi 5 3C 00\n", "line 2: a MIDI message starts with a status byte" },
        { "param nope 1\n", "line 1: unknown parameter \"nope\"" },
        { "param mode high\n", "line 1: expected a number, not \"high\"" },
        { "audio 1 512\n", "line 1: \"audio\" needs more arguments" },
        { "rate 0\n", "line 1: sample rate must be above 0" },
        { "wait -1\n", "line 1: the clock cannot go back" },
        { "editor close\n", "line 1: the editor is not open" },
        { "show pads\n", "line 1: \"show\" takes \"pads ID\" or \"daw\"" },
        { "output 1 LP\x80\ntick\n", "line 1: invalid UTF-8 at byte 11" },
        { "# fine\noutput 1 \xc3\ntick\n", "line 2: invalid UTF-8 at byte 9" },
        { "port \xe2\x86\ntick\n", "line 1: invalid UTF-8 at byte 5" },
        { "tick # \x80\xbf\x80\n", "line 1: invalid UTF-8 at byte 7" },
        { "output 1 \xed\xa0\x80\ntick\n", "line 1: invalid UTF-8 at byte 9" },
        { std::string ("output 1 L\0P\ntick\n", 18), "line 1: a zero byte at byte 10" },
    };

    for (const auto& c : cases)
    {
        const auto run = runScenario (c.scenario);
        EXPECT_EQ (run.status, ScenarioRunner::exitScenarioError) << c.scenario;
        EXPECT_NE (run.errors.find (c.error), std::string::npos) << c.scenario << "\nerrors: " << run.errors;
        EXPECT_EQ (run.out.find ("tick"), std::string::npos)
            << "nothing after the bad line runs: " << c.scenario;
    }
}

TEST (ScenarioRunner, CommentsBlankLinesAndEitherHexCaseAreAccepted)
{
    const auto run = runScenario ("  # set-up\n\ninput in loopMIDI Port\nmidi in d0 1C # meter\n"
                                  "tick 2   # two ticks\nwait 5\neditor open\neditor close\nquit\ntick\n");

    EXPECT_EQ (run.status, 0) << run.errors;
    EXPECT_EQ (run.out, "tick 1\ntick 2\nlog: MCU port closed: (none)\n")
        << "after quit the timer no longer ticks";
}

TEST (ScenarioRunner, DeviceAndPortNamesAreTheRestOfTheLineAsWritten)
{
    const auto run =
        runScenario ("input\tin\tloopMIDI  Port 1  \nport   loopMIDI  Port 1\nparam mode 1\ntick\n");

    EXPECT_EQ (run.status, 0) << run.errors;
    EXPECT_NE (run.out.find ("log: MCU input opened: loopMIDI  Port 1\n"), std::string::npos) << run.out;
}

TEST (ScenarioRunner, CheckPadsNamesTheFirstDifferenceBetweenDeviceAndApp)
{
    // A failed send leaves the device behind until the next frame repaints it.
    const auto run = runScenario ("output lp Launchpad S\nselect lp\ntick 2\naudio 2 512 0.5 0.5\n"
                                  "fail lp\ntick\ncheck pads lp\naudio 2 512 0.5 0.5\ntick 4\ncheck pads lp\n"
                                  "check pads\n");

    EXPECT_EQ (run.status, ScenarioRunner::exitScenarioError);
    // Center style: the two middle columns' lower halves are lit (60 is green, 12 off).
    EXPECT_NE (
        run.out.find ("check pads lp: MISMATCH in 8 pads, first at row 4 column 3 (device 12, app 60)\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE (run.out.find ("check pads lp: device matches app"), std::string::npos) << run.out;
    EXPECT_NE (run.errors.find ("line 11: \"check\" needs more arguments"), std::string::npos) << run.errors;
}

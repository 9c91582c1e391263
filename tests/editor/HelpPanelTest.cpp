/*
 * Tests the help panel's clickable links by giving it a Platform whose browser, reveal and open
 * hooks append text lines to a StringArray instead of acting, then sending mouse events at points
 * taken from the panel's reported link areas. Each test builds a PanelFixture and calls makePanel.
 * Where links must exist, it renders once so their areas are laid out, then compares the recorded
 * lines with the expected strings. The licence tests also inspect the fixture's temporary folder:
 * the written bytes must equal the embedded licence, no temporary file may remain, and whatever
 * another user left under the licence's name must survive where it should.
 */
#include "EditorTestSupport.h"

#include "editor/HelpPanel.h"

#include <BinaryData.h>

#include <unistd.h>

using namespace editor_test;
using namespace glim::testing_support;

namespace
{
/** A panel whose platform actions are recorded as text instead of being carried out. */
struct PanelFixture
{
    // Only the folder is created here; the log file's path is computed but the file is not
    // created, so a test can check the log link both before and after the file exists.
    PanelFixture()
    {
        tempFolder.createDirectory();
        logFile = tempFolder.getChildFile ("logs").getChildFile ("Lumigrid.log");
    }

    // Resetting the panel in the destructor body destroys it before the folder is deleted; left to
    // member destruction it would still exist while deleteRecursively ran.
    ~PanelFixture()
    {
        panel.reset();
        tempFolder.deleteRecursively();
    }

    // Each hook records one line of the form "browser <url>", "reveal <path>" or "open <path>".
    // The open hook returns openSucceeds, so a test can simulate no application accepting the
    // file. Calling this again replaces the previous panel, and the returned reference is valid
    // only until then.
    glim::HelpPanel& makePanel (juce::File licenceFolder = {})
    {
        glim::HelpPanel::Platform platform;
        platform.openInBrowser = [this] (const juce::URL& url)
        {
            actions.add ("browser " + url.toString (false));
            return true;
        };
        platform.revealInFileManager = [this] (const juce::File& file)
        { actions.add ("reveal " + file.getFullPathName()); };
        platform.openWithDefaultApp = [this] (const juce::File& file)
        {
            actions.add ("open " + file.getFullPathName());
            return openSucceeds;
        };
        // The default argument is an empty File, which selects the fixture's own folder; the
        // missing-folder case passes a path that was never created.
        platform.tempFolder = licenceFolder == juce::File() ? tempFolder : licenceFolder;
        platform.logFile = logFile;

        panel = std::make_unique<glim::HelpPanel> (lookAndFeel, platform);
        return *panel;
    }

    // Only mouseUp is delivered, so these tests see an action only if the panel acts on release
    // alone.
    void clickAt (juce::Point<float> position) { panel->mouseUp (mouseAt (*panel, position)); }

    // Always inside the fixture's own folder, even when makePanel was given another folder, which
    // is why the unwritable-folder case expects nothing at this path to be opened.
    juce::File licenceFile() const { return tempFolder.getChildFile ("Glimmerbar LICENSE.txt"); }

    glim::LookAndFeel_Fernhollow lookAndFeel;
    // createTempFile yields a unique path that does not exist yet; the constructor turns it into a
    // directory.
    juce::File tempFolder = juce::File::createTempFile ("help-panel");
    juce::File logFile;
    juce::StringArray actions;
    bool openSucceeds = true;
    std::unique_ptr<glim::HelpPanel> panel;
};

// The licence bytes compiled into the binary, used as the expected contents of every licence file
// the panel writes.
juce::MemoryBlock embeddedLicence()
{
    return { BinaryData::LICENSE_txt, (size_t) BinaryData::LICENSE_txtSize };
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

// Each link is clicked on the first and last pixel of its area, and both clicks must record
// exactly its own action; then every pixel just outside the area is clicked and none may record
// anything. Together these pin each hit area to exactly the rectangle the panel reports.
TEST (HelpPanelLinks, EachLinkActsOnlyInsideItsArea)
{
    PanelFixture f;
    auto& panel = f.makePanel();
    // The fixed 420 by 496 size is checked first because the footer geometry in the next test is
    // computed from these numbers.
    EXPECT_EQ (panel.getWidth(), 420);
    EXPECT_EQ (panel.getHeight(), 496);
    render (panel);

    struct Case
    {
        const char* link;
        juce::Rectangle<float> area;
        juce::String action;
    };

    // The log link expects the folder to be revealed, not the file, because the log file has not
    // been created yet.
    const Case cases[] = {
        { "loopMIDI", panel.getLoopMidiLinkArea(),
          "browser " + juce::String (glim::HelpPanel::loopMidiAddress) },
        { "here", panel.getGuideLinkArea(),
          "browser " + juce::String (glim::HelpPanel::virtualBusGuideAddress) },
        { "snd-virmidi", panel.getVirmidiLinkArea(),
          "browser " + juce::String (glim::HelpPanel::virmidiGuideAddress) },
        { "Show log file", panel.getLogLinkArea(),
          "reveal " + f.logFile.getParentDirectory().getFullPathName() },
        { "License", panel.getLicenseLinkArea(), "open " + f.licenceFile().getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // An empty area would make the clicks inside and around it prove nothing.
        ASSERT_FALSE (c.area.isEmpty());

        f.actions.clear();
        f.clickAt (firstPixelIn (c.area));
        f.clickAt (lastPixelIn (c.area));
        // Two clicks must give two identical entries, one per click.
        EXPECT_EQ (f.actions, juce::StringArray (c.action, c.action));

        f.actions.clear();
        for (const auto outside : pixelsAround (c.area))
            f.clickAt (outside);
        EXPECT_TRUE (f.actions.isEmpty()) << f.actions.joinIntoString (", ");
    }
}

TEST (HelpPanelLinks, FooterLinksReachBeyondTheirTextBodyLinksDoNot)
{
    PanelFixture f;
    auto& panel = f.makePanel();
    render (panel);

    // The footer row: text 13 high with its top at 496 - 20 - 13; targets 4 px wider each side and 2 px
    // above.
    const auto log = panel.getLogLinkArea();
    const auto licence = panel.getLicenseLinkArea();
    EXPECT_FLOAT_EQ (log.getRight(), 420.0f - 24.0f + 4.0f);
    EXPECT_FLOAT_EQ (log.getY(), 463.0f - 2.0f);
    EXPECT_FLOAT_EQ (log.getHeight(), 21.0f);
    EXPECT_FLOAT_EQ (licence.getY(), log.getY());
    EXPECT_LT (licence.getRight(), log.getX()) << "the separator lies between the two";

    // Body links cover their word only, on a line as high as the body font plus 5.
    const auto lineHeight = f.lookAndFeel.getTextFont (17.0f, 400).getHeight() + 5.0f;
    for (const auto area :
         { panel.getGuideLinkArea(), panel.getLoopMidiLinkArea(), panel.getVirmidiLinkArea() })
    {
        EXPECT_FLOAT_EQ (area.getHeight(), lineHeight);
        // A body link starts more than 50 px past the 24 px left margin, which shows that it
        // covers only the linked word and not the start of its line.
        EXPECT_GT (area.getX(), 24.0f + 50.0f) << "after the line's prefix";
        EXPECT_LT (area.getWidth(), 90.0f);
        EXPECT_LE (area.getRight(), 420.0f - 24.0f) << "inside the text width";
    }
    // The body links sit on successive lines spaced lineHeight + 2 apart.
    EXPECT_FLOAT_EQ (panel.getLoopMidiLinkArea().getY() - panel.getGuideLinkArea().getY(), lineHeight + 2.0f);
    EXPECT_FLOAT_EQ (panel.getVirmidiLinkArea().getY() - panel.getLoopMidiLinkArea().getY(),
                     lineHeight + 2.0f);
}

// Until the first paint the link areas are empty, so a grid of clicks every 7 px over the whole
// panel must record nothing.
TEST (HelpPanelLinks, NothingActsBeforeTheFirstPaint)
{
    PanelFixture f;
    auto& panel = f.makePanel();
    EXPECT_TRUE (panel.getLicenseLinkArea().isEmpty());

    for (int y = 0; y < 496; y += 7)
        for (int x = 0; x < 420; x += 7)
            f.clickAt ({ (float) x, (float) y });

    EXPECT_TRUE (f.actions.isEmpty());
}

TEST (HelpPanelLinks, ShortPanelKeepsTheMinimumGap)
{
    // Each call builds its own fixture, so the three heights share no state. Heights 200 and 320
    // give the same link position, so below some height the gap stops shrinking. At 900 the link
    // sits more than 50 px lower, so extra height moves it down.
    auto guideLinkTopAtHeight = [] (int height)
    {
        PanelFixture f;
        auto& panel = f.makePanel();
        panel.setSize (420, height);
        render (panel);
        return panel.getGuideLinkArea().getY();
    };

    EXPECT_FLOAT_EQ (guideLinkTopAtHeight (200), guideLinkTopAtHeight (320));
    EXPECT_GT (guideLinkTopAtHeight (900), guideLinkTopAtHeight (320) + 50.0f);
}

TEST (HelpPanelLinks, ShowLogFileRevealsTheLogOnceItExists)
{
    PanelFixture f;
    auto& panel = f.makePanel();
    render (panel);
    // The centre is read once; creating the file between the clicks does not change the layout.
    const auto centre = panel.getLogLinkArea().getCentre();

    // Before the log file exists the click reveals its folder, and once the file exists the same
    // click reveals the file itself.
    f.clickAt (centre);
    ASSERT_TRUE (f.logFile.create());
    f.clickAt (centre);

    EXPECT_EQ (f.actions, juce::StringArray ("reveal " + f.logFile.getParentDirectory().getFullPathName(),
                                             "reveal " + f.logFile.getFullPathName()));
}

// Only positions over a link may set the pointing-hand cursor; a point in the text and a pixel
// just outside the guide link must not.
TEST (HelpPanelLinks, PointingHandOnlyOverLinks)
{
    PanelFixture f;
    auto& panel = f.makePanel();
    render (panel);

    struct Case
    {
        juce::Point<float> position;
        bool hand;
    };

    const Case cases[] = {
        { panel.getLoopMidiLinkArea().getCentre(), true },
        { panel.getVirmidiLinkArea().getCentre(), true },
        { panel.getLicenseLinkArea().getCentre(), true },
        { { 30.0f, 30.0f }, false },
        { pixelsAround (panel.getGuideLinkArea())[0], false },
    };

    for (const auto& c : cases)
    {
        panel.mouseMove (mouseAt (panel, c.position));
        EXPECT_EQ (panel.getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.hand)
            << c.position.toString();
    }

    // The cursor is moved onto a link first, so this checks that leaving the panel restores the
    // normal cursor.
    panel.mouseMove (mouseAt (panel, panel.getGuideLinkArea().getCentre()));
    panel.mouseExit (mouseAt (panel, {}));
    EXPECT_FALSE (panel.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

//==============================================================================
TEST (HelpPanelLicence, WritingTwiceLeavesOneFileWithTheEmbeddedText)
{
    // Two clicks write the licence twice. The folder must then hold exactly one entry, counted
    // first without and then with hidden files, so a hidden temporary file left from writing would
    // show up only in the second count.
    PanelFixture f;
    auto& panel = f.makePanel();
    render (panel);
    // Checking the embedded size makes a changed or empty resource fail here, instead of making
    // the content comparison below pass trivially.
    ASSERT_EQ (BinaryData::LICENSE_txtSize, 1108);

    f.clickAt (panel.getLicenseLinkArea().getCentre());
    f.clickAt (panel.getLicenseLinkArea().getCentre());

    const auto opened = "open " + f.licenceFile().getFullPathName();
    EXPECT_EQ (f.actions, juce::StringArray (opened, opened));
    EXPECT_EQ (f.tempFolder.getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1);
    EXPECT_EQ (f.tempFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file left behind";
    EXPECT_EQ (contentsOf (f.licenceFile()), embeddedLicence());
}

// When openWithDefaultApp reports failure, the panel reveals the same file it just tried to open,
// in that order.
TEST (HelpPanelLicence, RevealedWhenNoAppOpensIt)
{
    PanelFixture f;
    f.openSucceeds = false;
    auto& panel = f.makePanel();
    render (panel);

    f.clickAt (panel.getLicenseLinkArea().getCentre());

    const auto path = f.licenceFile().getFullPathName();
    EXPECT_EQ (f.actions, juce::StringArray ("open " + path, "reveal " + path));
}

// Each case prepares the licence path in a fresh fixture. The panel may open the file only if it
// could put its own regular file there holding the embedded text. A directory in the way, or a
// folder that does not exist, must lead to no action, and neither the directory's contents nor a
// linked file's contents may change.
TEST (HelpPanelLicence, OpensOnlyTheFileItHasJustWritten)
{
    // What another user may have left under the licence's name in a shared folder.
    enum class Left
    {
        nothing,
        otherText,
        directory,
        linkToOtherFile,
        noFolder
    };

    struct Case
    {
        const char* what;
        Left left;
        bool opened;
    };

    const Case cases[] = {
        { "a fresh folder", Left::nothing, true },
        { "an old file with other text, replaced", Left::otherText, true },
        { "a directory with files in the way", Left::directory, false },
        { "a link to someone else's file, replaced by our own", Left::linkToOtherFile, true },
        { "a folder that cannot be written", Left::noFolder, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PanelFixture f;
        const auto target = f.licenceFile();
        const auto foreign = f.tempFolder.getChildFile ("someone else's.txt");
        // This stays the fixture's folder except in the noFolder case, which points the panel at a
        // path that was never created.
        auto folder = f.tempFolder;

        switch (c.left)
        {
            case Left::nothing:
                break;
            case Left::otherText:
                ASSERT_TRUE (target.replaceWithText ("not the licence"));
                break;
            case Left::directory:
                ASSERT_TRUE (target.createDirectory());
                ASSERT_TRUE (target.getChildFile ("kept.txt").replaceWithText ("kept"));
                break;
            case Left::linkToOtherFile:
                ASSERT_TRUE (foreign.replaceWithText ("private"));
                // symlink is the POSIX call from unistd.h and returns 0 on success; it leaves the
                // licence path as a link to the foreign file.
                ASSERT_EQ (
                    symlink (foreign.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
                break;
            case Left::noFolder:
                folder = f.tempFolder.getChildFile ("missing");
                break;
        }

        auto& panel = f.makePanel (folder);
        render (panel);
        f.clickAt (panel.getLicenseLinkArea().getCentre());

        if (c.opened)
        {
            EXPECT_EQ (f.actions, juce::StringArray ("open " + target.getFullPathName()));
            // A write that followed the link would leave the path still a symbolic link and would
            // overwrite the foreign file, which the check further down would catch.
            EXPECT_FALSE (target.isSymbolicLink());
            EXPECT_EQ (contentsOf (target), embeddedLicence());
        }
        else
        {
            EXPECT_TRUE (f.actions.isEmpty()) << f.actions.joinIntoString (", ");
        }

        if (c.left == Left::linkToOtherFile)
        {
            EXPECT_EQ (foreign.loadFileAsString(), "private");
        }

        if (c.left == Left::directory)
        {
            EXPECT_EQ (target.getChildFile ("kept.txt").loadFileAsString(), "kept");
        }
    }
}

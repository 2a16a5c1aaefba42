// The capture parameters: the six flag characters, the pair of milking-time
// boxes and the mandatory boxes that need their text.
#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

class CaptureParamsTest : public SettingsTest {};

TEST_F(CaptureParamsTest, FlagsAreStoredPositionByPosition) {
    settings::Settings s(*ctx);
    ASSERT_TRUE(s.openPage(settings::Page::Capture));
    auto& c = s.capture;
    ASSERT_TRUE(c.setFlag(1, true));
    ASSERT_TRUE(c.setFlag(2, true));
    ASSERT_TRUE(c.setFlag(3, true));
    ASSERT_TRUE(c.setFlag(6, true));
    EXPECT_EQ(c.value("Checker"), "111001");
    ASSERT_TRUE(c.setFlag(2, false));  // "Melkzeit Ende" goes with it
    EXPECT_EQ(c.value("Checker"), "100001");
    ASSERT_TRUE(c.setFlag(3, true));  // and stays off without its beginning
    EXPECT_EQ(c.value("Checker"), "100001");
    ASSERT_TRUE(c.setRotation(true));
    ASSERT_TRUE(s.saveCapture());
    EXPECT_EQ(s.captureFlags(), "100001");
    EXPECT_EQ(scalar("select concat(Checker,RotKZ,PruefPM) from paramerfass"), "10000110");
}

TEST_F(CaptureParamsTest, MandatoryBoxNeedsItsText) {
    settings::Settings s(*ctx);
    ASSERT_TRUE(s.openPage(settings::Page::Capture));
    auto& c = s.capture;
    ASSERT_TRUE(c.setMandatory(1, true));
    ASSERT_TRUE(c.set("Text2", "Kalbedatum"));
    ASSERT_TRUE(c.setMandatory(2, true));
    s.close();  // closing posts the pending edit
    EXPECT_EQ(scalar("select concat(check1,check2,Text2) from paramerfass"), "01Kalbedatum");
}

TEST_F(CaptureParamsTest, PagesAreChosenByCaption) {
    for (auto p : {settings::Page::Directories, settings::Page::Processing, settings::Page::Capture,
                   settings::Page::Users, settings::Page::FilterRules})
        EXPECT_EQ(settings::pageOfCaption(settings::captionOf(p)), p);
    EXPECT_EQ(settings::captionOf(settings::Page::Users), "Einstellungen - Benutzerverwaltung ");
    EXPECT_EQ(settings::pageOfCaption("Einstellungen - Benutzerverwaltung"), std::nullopt);
}

}  // namespace
}  // namespace palvorin::test

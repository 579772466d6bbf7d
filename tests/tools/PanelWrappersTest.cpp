// The colour and font panel wrappers hold the host's connection for exactly their lifetime, so
// replacing a wrapper leaves only the newest connection live.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MyColorPanelMac.h"
#include "MyFontPanelMac.h"
#include "RecordingToolHost.h"

namespace {

TEST(PanelWrappers, ReplacingAWrapperClosesTheOldConnectionFirst) {
  tooltest::RecordingToolHost host;
  auto colour = std::make_unique<tools::MyColorPanelMac>(551);
  EXPECT_EQ(colour->tag(), 551);
  colour.reset();
  colour = std::make_unique<tools::MyColorPanelMac>(503);
  auto font = std::make_unique<tools::MyFontPanelMac>();
  font.reset();
  font = std::make_unique<tools::MyFontPanelMac>();

  const std::vector<std::string> expected = {"openColorPanel 551", "closeColorPanel 551", "openColorPanel 503",
                                             "openFontPanel", "closeFontPanel", "openFontPanel"};
  EXPECT_EQ(host.lines, expected);
  colour.reset();
  font.reset();
  EXPECT_EQ(host.lines.back(), "closeFontPanel");
}

}  // namespace
